-- Poker night: shuffle a deck with a small generator, deal five cards to
-- each of four players, score every hand and keep a tally of who won.

local RANKS = "..23456789TJQKA"
local SUITS = "CDHS"
local NAMES = {"high card", "pair", "two pair", "three of a kind", "straight", "flush", "full house", "four of a kind", "straight flush"}

local function next_rand(s) return (s * 48271) % 2147483647 end

local function new_deck()
  local d = {}
  for s = 0, 3 do
    for r = 2, 14 do
      d[#d + 1] = {rank = r, suit = s}
    end
  end
  return d
end

local function shuffle(deck, seed)
  for i = #deck - 1, 1, -1 do
    seed = next_rand(seed)
    local j = seed % (i + 1)
    deck[i + 1], deck[j + 1] = deck[j + 1], deck[i + 1]
  end
  return seed
end

local function card_text(c)
  return RANKS:sub(c.rank + 1, c.rank + 1) .. SUITS:sub(c.suit + 1, c.suit + 1)
end

-- A hand's score: its category times 15^5, plus its ranks ordered by how
-- often they appear and then by height, so a bigger score wins.
local function score_hand(hand)
  local counts = {}
  for i = 0, 14 do counts[i] = 0 end
  local flush = true
  for k = 1, 5 do
    local c = hand[k]
    counts[c.rank] = counts[c.rank] + 1
    if c.suit ~= hand[1].suit then flush = false end
  end
  local order = {}
  for n = 4, 1, -1 do
    for r = 14, 2, -1 do
      if counts[r] == n then order[#order + 1] = r end
    end
  end
  local top = counts[order[1]]
  local second = 0
  if #order > 1 then second = counts[order[2]] end
  local straight = false
  local high = order[1]
  if #order == 5 then
    if order[1] - order[5] == 4 then straight = true end
    if order[1] == 14 and order[2] == 5 then
      straight = true
      high = 5
    end
  end
  local cat = 0
  if straight and flush then cat = 8
  elseif top == 4 then cat = 7
  elseif top == 3 and second == 2 then cat = 6
  elseif flush then cat = 5
  elseif straight then cat = 4
  elseif top == 3 then cat = 3
  elseif top == 2 and second == 2 then cat = 2
  elseif top == 2 then cat = 1
  end
  local value = 0
  if straight then value = high * 50625
  else
    for i = 1, 5 do
      value = value * 15
      if i <= #order then value = value + order[i] end
    end
  end
  return cat * 759375 + value
end

local function category(score) return math.floor(score / 759375) end

local deck = new_deck()
local seed = 20270102
local tally = {}
for i = 0, 8 do tally[i] = 0 end
local wins = {[0] = 0, 0, 0, 0}
local ties = 0
local checksum = 0
local rounds = 200000
for round = 0, rounds - 1 do
  seed = shuffle(deck, seed)
  local best = -1
  local winner = -1
  local shared = false
  for p = 0, 3 do
    local hand = {deck[p * 5 + 1], deck[p * 5 + 2], deck[p * 5 + 3], deck[p * 5 + 4], deck[p * 5 + 5]}
    local sc = score_hand(hand)
    local cat = category(sc)
    tally[cat] = tally[cat] + 1
    if sc > best then
      best = sc
      winner = p
      shared = false
    elseif sc == best then shared = true end
    if round < 3 then
      local texts = {}
      for k = 1, 5 do texts[k] = card_text(hand[k]) end
      print(string.format("round %d player %d: %s -> %s", round, p, table.concat(texts, " "), NAMES[cat + 1]))
    end
  end
  if shared then ties = ties + 1
  else wins[winner] = wins[winner] + 1 end
  checksum = (checksum * 31 + best) % 1000000007
end
for c = 0, 8 do
  print(string.format("%s: %d", NAMES[c + 1], tally[c]))
end
print(string.format("wins %d %d %d %d, ties %d", wins[0], wins[1], wins[2], wins[3], ties))
print(string.format("checksum %d", checksum))
