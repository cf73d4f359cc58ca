-- Line diff of two versions of a text file by longest common subsequence,
-- the way a small "diff" tool does it: a table of LCS lengths, then a walk
-- back from the corner that names every line kept, removed or added.

local function next_rand(s) return (s * 48271) % 2147483647 end

-- A file of n lines drawn from a small vocabulary, so lines repeat.
local function make_file(seed, n)
  local lines = {}
  local s = seed
  for i = 1, n do
    s = next_rand(s)
    lines[#lines + 1] = "line " .. string.format("%d", s % 50)
  end
  return lines, s
end

-- A new version: some lines dropped, some changed, some inserted.
local function edit_file(lines, seed)
  local out = {}
  local s = seed
  for i = 1, #lines do
    s = next_rand(s)
    local r = s % 10
    if r == 0 then
      -- dropped
    elseif r == 1 then
      s = next_rand(s)
      out[#out + 1] = "changed " .. string.format("%d", s % 20)
    elseif r == 2 then
      out[#out + 1] = lines[i]
      s = next_rand(s)
      out[#out + 1] = "new " .. string.format("%d", s % 30)
    else
      out[#out + 1] = lines[i]
    end
  end
  return out, s
end

-- Row-major table of (#a+1) x (#b+1) LCS lengths, from index 0.
local function lcs_table(a, b)
  local n, m = #a, #b
  local w = m + 1
  local t = {}
  for j = 0, m do t[j] = 0 end
  for i = 1, n do
    t[i * w] = 0
    local ai = a[i]
    for j = 1, m do
      if ai == b[j] then
        t[i * w + j] = t[(i - 1) * w + j - 1] + 1
      else
        t[i * w + j] = math.max(t[(i - 1) * w + j], t[i * w + j - 1])
      end
    end
  end
  return t, (n + 1) * w
end

-- The diff as lines "  x", "- x", "+ x", last line first.
local function walk_back(a, b, t)
  local w = #b + 1
  local ops = {}
  local i, j = #a, #b
  while i > 0 or j > 0 do
    if i > 0 and j > 0 and a[i] == b[j] then
      ops[#ops + 1] = "  " .. a[i]
      i = i - 1
      j = j - 1
    else
      local take_b = false
      if j > 0 then
        if i == 0 then take_b = true
        elseif t[i * w + j - 1] >= t[(i - 1) * w + j] then take_b = true end
      end
      if take_b then
        ops[#ops + 1] = "+ " .. b[j]
        j = j - 1
      else
        ops[#ops + 1] = "- " .. a[i]
        i = i - 1
      end
    end
  end
  return ops
end

local seed = 20270102
local total_kept, total_sum = 0, 0
for pair = 0, 89 do
  local a, s1 = make_file(seed, 500 + (pair % 12) * 20)
  local b, s2 = edit_file(a, s1)
  seed = s2
  local t, size = lcs_table(a, b)
  local ops = walk_back(a, b, t)
  local kept, added, removed, sum = 0, 0, 0, 0
  local pos = 1
  for k = #ops, 1, -1 do
    local op = ops[k]
    local mark = op:sub(1, 1)
    if mark == "+" then
      added = added + 1
      sum = (sum * 31 + pos * 7 + #op) % 1000003
    elseif mark == "-" then
      removed = removed + 1
      sum = (sum * 31 + pos * 3 + #op) % 1000003
    else
      kept = kept + 1
    end
    if pair == 0 and pos <= 14 then print(op) end
    pos = pos + 1
  end
  print(string.format("pair %d: %d -> %d lines, lcs %d, kept %d, +%d -%d, sum %d",
    pair, #a, #b, t[size - 1], kept, added, removed, sum))
  total_kept = total_kept + kept
  total_sum = (total_sum + sum) % 1000003
end
print(string.format("total kept %d, checksum %d", total_kept, total_sum))
