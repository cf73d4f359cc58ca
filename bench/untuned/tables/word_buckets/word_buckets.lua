-- A table of words in buckets: words made of random syllables, each
-- looked up in the bucket of its first syllable by a scan of the bucket's
-- {word, count} rows, a new row pushed or the row's count bumped.
local function make_words(n)
  local syll = {"ba", "di", "ko", "ru", "ne", "sa", "to", "mi", "le", "fu"}
  local words, firsts = {}, {}
  local seed = 7
  for i = 1, n do
    seed = (seed * 75 + 74) % 65537
    local a = seed % 10
    local b = math.floor(seed / 10) % 10
    local c = math.floor(seed / 100) % 10
    words[i] = syll[a + 1] .. syll[b + 1] .. syll[c + 1]
    firsts[i] = a
  end
  return words, firsts
end

local function tally(words, firsts)
  local table_ = {}
  for b = 1, 10 do table_[b] = {} end
  local fresh = 0
  for i = 1, #words do
    local w = words[i]
    local bucket = table_[firsts[i] + 1]
    local at = -1
    for j = 1, #bucket do
      if bucket[j][1] == w then at = j end
    end
    if at < 0 then
      bucket[#bucket + 1] = {w, 1}
      fresh = fresh + 1
    else
      bucket[at] = {w, bucket[at][2] + 1}
    end
  end
  local most, sum = 0, 0
  for b = 1, 10 do
    for k = 1, #table_[b] do
      local n = table_[b][k][2]
      if n > most then most = n end
      sum = sum + n
    end
  end
  return string.format("%d words, %d distinct, most %d", sum, fresh, most)
end

local words, firsts = make_words(100000)
print(tally(words, firsts))
