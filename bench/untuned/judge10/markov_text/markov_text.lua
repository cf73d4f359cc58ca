-- Markov chain text generator: learns which word follows which in a small
-- corpus, then writes sentences by walking the chain with its own
-- pseudo-random generator, and reports counts of what it wrote.

local corpus = "the old man walked to the river and the river was cold . the boy saw the man by the river and waved . a cold wind came down from the hills and the man turned back . the boy ran to the old house and the dog ran after him . the dog was old and the house was cold . by the fire the man told the boy a story about the hills . the story was long and the fire was warm . a bird sang in the hills and the wind was quiet . the boy slept and the man walked to the river again ."

local function next_rand(s) return (s * 16807) % 2147483647 end

local function split(text, sep)
  local out = {}
  for piece in string.gmatch(text, "[^" .. sep .. "]+") do out[#out + 1] = piece end
  return out
end

-- Learns the chain: vocab lists the distinct words, follow[id] the ids of
-- the words seen after word id (repeats kept, so frequent pairs weigh more).
local function learn(text)
  local words = split(text, " ")
  local index = {}
  local vocab, follow = {}, {}
  local prev = nil
  for _, w in ipairs(words) do
    local id = index[w]
    if not id then
      id = #vocab + 1
      index[w] = id
      vocab[id] = w
      follow[id] = {}
    end
    if prev then
      local f = follow[prev]
      f[#f + 1] = id
    end
    prev = id
  end
  return vocab, follow
end

-- Writes one sentence starting at word id `first`; gives sentence, seed.
local function sentence_from(vocab, follow, first, seed)
  local cur = first
  local text = vocab[cur]
  local s = seed
  local steps = 0
  while vocab[cur] ~= "." and steps < 60 do
    local nexts = follow[cur]
    if #nexts == 0 then
      cur = 1
    else
      s = next_rand(s)
      cur = nexts[s % #nexts + 1]
    end
    if vocab[cur] == "." then
      text = text .. " ."
    else
      text = text .. " " .. vocab[cur]
    end
    steps = steps + 1
  end
  return text, s
end

local function count_word(text, w)
  local n = 0
  for _, x in ipairs(split(text, " ")) do
    if x == w then n = n + 1 end
  end
  return n
end

local vocab, follow = learn(corpus)
local starts = {}
for i, w in ipairs(vocab) do
  if w == "the" or w == "a" or w == "by" then starts[#starts + 1] = i end
end
local rounds = 60000
local seed = 12345
local sentences, words, chars, longest, thes, check = 0, 0, 0, 0, 0, 0
local last = ""
for r = 1, rounds do
  seed = next_rand(seed)
  local first = starts[seed % #starts + 1]
  local text
  text, seed = sentence_from(vocab, follow, first, seed)
  local n = #split(text, " ")
  sentences = sentences + 1
  words = words + n
  chars = chars + #text
  thes = thes + count_word(text, "the")
  if n > longest then longest = n end
  check = (check * 31 + #text) % 1000003
  last = text
end
print("vocabulary " .. #vocab .. " words, " .. #starts .. " openers")
print("sentences " .. sentences .. " words " .. words .. " chars " .. chars)
print("longest " .. longest .. " words, 'the' used " .. thes .. " times")
print("checksum " .. check)
print("last: " .. last)
