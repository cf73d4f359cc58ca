-- Breaks secret codes of four pegs in six colours: every guess is the
-- candidate whose worst reply leaves the fewest codes standing.
local PEGS, COLOURS, GAMES = 4, 6, 40

local function next_seed(s) return (s * 48271) % 2147483647 end

local function all_codes()
  local out = {}
  for n = 0, 1295 do
    out[#out + 1] = { n % 6, math.floor(n / 6) % 6, math.floor(n / 36) % 6, math.floor(n / 216) % 6 }
  end
  return out
end

local function reply(guess, secret)
  local black = 0
  local gc = { 0, 0, 0, 0, 0, 0 }
  local sc = { 0, 0, 0, 0, 0, 0 }
  for i = 1, PEGS do
    if guess[i] == secret[i] then
      black = black + 1
    else
      gc[guess[i] + 1] = gc[guess[i] + 1] + 1
      sc[secret[i] + 1] = sc[secret[i] + 1] + 1
    end
  end
  local white = 0
  for c = 1, COLOURS do white = white + math.min(gc[c], sc[c]) end
  return black * 10 + white
end

local function worst_case(guess, candidates)
  local buckets = {}
  for i = 0, 40 do buckets[i] = 0 end
  local worst = 0
  for i = 1, #candidates do
    local r = reply(guess, candidates[i])
    buckets[r] = buckets[r] + 1
    if buckets[r] > worst then worst = buckets[r] end
  end
  return worst
end

local function pick_guess(candidates)
  local best, best_worst = candidates[1], #candidates + 1
  for i = 1, #candidates do
    local w = worst_case(candidates[i], candidates)
    if w < best_worst then best_worst, best = w, candidates[i] end
  end
  return best
end

local letters = { "R", "G", "B", "Y", "W", "K" }
local function code_text(code)
  local t = ""
  for i = 1, PEGS do t = t .. letters[code[i] + 1] end
  return t
end

local function play(secret, codes)
  local candidates = codes
  local guess = { 0, 0, 1, 1 }
  local turns = 1
  local trail = code_text(guess)
  while reply(guess, secret) ~= 40 do
    local r = reply(guess, secret)
    local kept = {}
    for i = 1, #candidates do
      if reply(guess, candidates[i]) == r then kept[#kept + 1] = candidates[i] end
    end
    candidates = kept
    guess = pick_guess(candidates)
    turns = turns + 1
    trail = trail .. " " .. code_text(guess)
  end
  return turns, trail
end

local codes = all_codes()
local seed = 2024
local histogram = {}
for t = 0, 9 do histogram[t] = 0 end
local total = 0
for g = 0, GAMES - 1 do
  seed = next_seed(seed)
  local secret = codes[seed % 1296 + 1]
  local turns, trail = play(secret, codes)
  print("game " .. (g + 1) .. " " .. code_text(secret) .. ": " .. trail)
  histogram[turns] = histogram[turns] + 1
  total = total + turns
end
for t = 1, 9 do
  if histogram[t] > 0 then print(t .. " turns: " .. histogram[t]) end
end
local m = math.floor(total * 1000 / GAMES) / 1000
print("mean turns " .. (m == math.floor(m) and string.format("%d", m) or tostring(m)))
