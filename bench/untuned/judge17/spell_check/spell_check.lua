-- Spell checker: a dictionary of made-up words kept in a hash table of
-- buckets, a stream of typed words with typos in it, and for each word the
-- dictionary does not know the best-liked word one edit away.

local ALPHA = "abcdefghijklmnopqrstuvwxyz"
local SYLLABLES = {"ka", "to", "mi", "re", "su", "lo", "pan", "der", "ing", "tra", "ve", "no", "bel", "qu", "ish", "ar", "om", "fle", "gri", "sto"}
local TABLE_SIZE = 4099

local function next_seed(s) return (s * 16807) % 2147483647 end

local function word_hash(w)
  local h = 0
  for i = 1, #w do
    h = (h * 31 + (string.byte(w, i) - 96)) % 1000003
  end
  return h % TABLE_SIZE
end

local function table_new()
  local t = {}
  for i = 1, TABLE_SIZE do t[i] = {} end
  return t
end

-- The word's frequency, or 0 when the dictionary does not hold it.
local function table_freq(t, w)
  local bucket = t[word_hash(w) + 1]
  for i = 1, #bucket do
    if bucket[i].word == w then return bucket[i].freq end
  end
  return 0
end

local function table_add(t, entry)
  local bucket = t[word_hash(entry.word) + 1]
  bucket[#bucket + 1] = entry
end

local function build_dictionary(count, seed)
  local t = table_new()
  local words = {}
  while #words < count do
    seed = next_seed(seed)
    local parts = 2 + seed % 3
    local w = ""
    for _ = 1, parts do
      seed = next_seed(seed)
      w = w .. SYLLABLES[seed % #SYLLABLES + 1]
    end
    seed = next_seed(seed)
    local freq = 1 + seed % 1000
    if table_freq(t, w) == 0 then
      table_add(t, {word = w, freq = freq})
      words[#words + 1] = w
    end
  end
  return t, words, seed
end

-- One typo of four kinds: a letter dropped, two swapped, one replaced or
-- one put in.
local function make_typo(w, seed)
  local n = #w
  seed = next_seed(seed)
  local kind = seed % 4
  seed = next_seed(seed)
  local pos = seed % n
  seed = next_seed(seed)
  local letter = ALPHA:sub(seed % 26 + 1, seed % 26 + 1)
  local typed = w
  if kind == 0 then
    typed = w:sub(1, pos) .. w:sub(pos + 2)
  elseif kind == 1 then
    if pos < n - 1 then
      typed = w:sub(1, pos) .. w:sub(pos + 2, pos + 2) .. w:sub(pos + 1, pos + 1) .. w:sub(pos + 3)
    end
  elseif kind == 2 then
    typed = w:sub(1, pos) .. letter .. w:sub(pos + 2)
  else
    typed = w:sub(1, pos) .. letter .. w:sub(pos + 1)
  end
  return typed, seed
end

local function seen_before(found, c)
  for i = 1, #found do
    if found[i] == c then return true end
  end
  return false
end

-- Looks at every word one edit away; gives the best word and how many
-- are known.
local function suggest(t, w)
  local n = #w
  local found = {}
  local best, best_freq = "", 0
  local cands = {}
  for i = 0, n - 1 do
    cands[#cands + 1] = w:sub(1, i) .. w:sub(i + 2)
  end
  for i = 0, n - 2 do
    cands[#cands + 1] = w:sub(1, i) .. w:sub(i + 2, i + 2) .. w:sub(i + 1, i + 1) .. w:sub(i + 3)
  end
  for i = 0, n - 1 do
    local head, tail = w:sub(1, i), w:sub(i + 2)
    for j = 1, 26 do
      cands[#cands + 1] = head .. ALPHA:sub(j, j) .. tail
    end
  end
  for i = 0, n do
    local head, tail = w:sub(1, i), w:sub(i + 1)
    for j = 1, 26 do
      cands[#cands + 1] = head .. ALPHA:sub(j, j) .. tail
    end
  end
  for i = 1, #cands do
    local c = cands[i]
    local f = table_freq(t, c)
    if f > 0 and not seen_before(found, c) then
      found[#found + 1] = c
      if f > best_freq then
        best, best_freq = c, f
      end
    end
  end
  return best, #found
end

local t, words, seed = build_dictionary(3000, 20240601)
print(string.format("dictionary: %d words", #words))
local correct, fixed, right, unknown, candidates, shown = 0, 0, 0, 0, 0, 0
for _ = 1, 13000 do
  seed = next_seed(seed)
  local w = words[seed % #words + 1]
  seed = next_seed(seed)
  local typed = w
  if seed % 10 < 4 then
    typed, seed = make_typo(w, seed)
  end
  if table_freq(t, typed) > 0 then
    correct = correct + 1
  else
    local best, count = suggest(t, typed)
    if count == 0 then
      unknown = unknown + 1
    else
      fixed = fixed + 1
      candidates = candidates + count
      if best == w then right = right + 1 end
      if shown < 12 then
        print(string.format("%s -> %s (%d known, meant %s)", typed, best, count, w))
        shown = shown + 1
      end
    end
  end
end
print(string.format("correct %d, corrected %d, corrected right %d, unknown %d", correct, fixed, right, unknown))
print(string.format("candidates known %d", candidates))
