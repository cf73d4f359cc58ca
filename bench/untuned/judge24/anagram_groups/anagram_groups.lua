-- Anagram groups of a word list: each word's letters are sorted into its
-- key, words with the same key form a group, the largest groups are
-- listed with their words in order, and letter racks are answered with
-- every group they can spell.

local ALPHA = "aeilnrst"
local INDEX = {}
for i = 1, #ALPHA do INDEX[ALPHA:sub(i, i)] = i end

local function next_rand(s) return (s * 48271) % 2147483647 end

local function make_word(s, n)
  local w = ""
  for _ = 1, n do
    s = next_rand(s)
    -- the first letters of ALPHA come up more often
    local k = math.floor((s % 64) * (s % 64) / 512)
    w = w .. ALPHA:sub(k + 1, k + 1)
  end
  return w
end

local function key_of(w)
  local cs = {}
  for i = 1, #w do cs[i] = w:sub(i, i) end
  table.sort(cs)
  return table.concat(cs)
end

local function letter_counts(w)
  local counts = { 0, 0, 0, 0, 0, 0, 0, 0 }
  for i = 1, #w do
    local c = INDEX[w:sub(i, i)]
    counts[c] = counts[c] + 1
  end
  return counts
end

local function fits(need, rack)
  for i = 1, 8 do
    if need[i] > rack[i] then return false end
  end
  return true
end

local seen, group_of, members, keys = {}, {}, {}, {}
local words = 0
local s = 12345
for _ = 1, 150000 do
  s = next_rand(s)
  local w = make_word(s, 3 + s % 5)
  s = next_rand(s)
  if not seen[w] then
    seen[w] = true
    words = words + 1
    local k = key_of(w)
    if not group_of[k] then
      keys[#keys + 1] = k
      group_of[k] = #keys
      members[k] = {}
    end
    local m = members[k]
    m[#m + 1] = w
  end
end
local sizes, pairs_or_more = {}, 0
for i, k in ipairs(keys) do
  sizes[i] = #members[k]
  if sizes[i] >= 2 then pairs_or_more = pairs_or_more + 1 end
end
print(string.format("words %d groups %d with two or more %d", words, #keys, pairs_or_more))
-- the eight largest groups; the earlier key wins a tie
local taken = {}
for _ = 1, 8 do
  local best = nil
  for i = 1, #keys do
    if not taken[i] and (best == nil or sizes[i] > sizes[best]) then best = i end
  end
  taken[best] = true
  local k = keys[best]
  local m = {}
  for i, w in ipairs(members[k]) do m[i] = w end
  table.sort(m)
  local first = {}
  for i = 1, math.min(12, #m) do first[i] = m[i] end
  print(string.format("%s (%d): %s ... %s", k, sizes[best], table.concat(first, " "), m[#m]))
end
local needs = {}
for i, k in ipairs(keys) do needs[i] = letter_counts(k) end
local answers, check = 0, 0
for q = 0, 4999 do
  s = next_rand(s)
  local rack = letter_counts(make_word(s, 7))
  local found = 0
  for i = 1, #needs do
    if fits(needs[i], rack) then
      found = found + sizes[i]
      check = (check + (i - 1) * (q + 1)) % 1000003
    end
  end
  answers = answers + found
end
print(string.format("racks 5000 words spelled %d check %d", answers, check))
