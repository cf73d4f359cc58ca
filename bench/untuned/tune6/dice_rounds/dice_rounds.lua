-- Rounds of a five-dice game: roll, keep the most common face, roll the
-- rest twice more, score the hand.
local seed = 7

local function roll(sides)
  seed = (seed * 16807) % 2147483647
  return 1 + seed % sides
end

local function counts_of(dice)
  local c = { [0] = 0, 0, 0, 0, 0, 0, 0 }
  for i = 1, #dice do c[dice[i]] = c[dice[i]] + 1 end
  return c
end

local function most_common(c)
  local best = 1
  for f = 2, 6 do
    if c[f] >= c[best] then best = f end
  end
  return best
end

local function score(dice)
  local c = counts_of(dice)
  local top = c[most_common(c)]
  local total = 0
  for i = 1, #dice do total = total + dice[i] end
  if top == 5 then return 50 end
  if top == 4 then return 40 + total end
  if top == 3 then return 20 + total end
  return total
end

local function play_round()
  local dice = { roll(6), roll(6), roll(6), roll(6), roll(6) }
  for turn = 1, 2 do
    local keep = most_common(counts_of(dice))
    local nxt = {}
    for i = 1, 5 do
      if dice[i] == keep then nxt[#nxt + 1] = keep else nxt[#nxt + 1] = roll(6) end
    end
    dice = nxt
  end
  return score(dice)
end

seed = 12345
local rounds = 200000
local total, fives, best = 0, 0, 0
for r = 1, rounds do
  local s = play_round()
  total = total + s
  if s == 50 then fives = fives + 1 end
  if s > best then best = s end
end
print("rounds " .. rounds)
print("total " .. total)
print("five of a kind " .. fives)
print("best " .. best)
print("last seed " .. seed)
