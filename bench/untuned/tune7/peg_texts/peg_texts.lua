-- Breaks codes of four pegs in six colours written as texts of four
-- letters. A reply is found with "used" flags, the replies of a guess are
-- counted in a table under a text key, and every guess is the candidate
-- whose worst reply leaves the fewest codes.
local LETTERS = "RGBYWK"
local GAMES = 12
local store = {}

local function next_random()
  local s = ((store.rng or 1) * 16807) % 2147483647
  store.rng = s
  return s
end

local function all_codes()
  local out = {}
  for a = 1, 6 do for b = 1, 6 do for c = 1, 6 do for d = 1, 6 do
    out[#out + 1] = LETTERS:sub(a, a) .. LETTERS:sub(b, b) .. LETTERS:sub(c, c) .. LETTERS:sub(d, d)
  end end end end
  return out
end

local function score(guess, secret)
  local black = 0
  local used_g = { false, false, false, false }
  local used_s = { false, false, false, false }
  for i = 1, 4 do
    if guess:sub(i, i) == secret:sub(i, i) then
      black = black + 1
      used_g[i] = true
      used_s[i] = true
    end
  end
  local white = 0
  for i = 1, 4 do
    if not used_g[i] then
      local found = false
      for j = 1, 4 do
        if not found then
          if not used_s[j] then
            if guess:sub(i, i) == secret:sub(j, j) then
              found = true
              used_s[j] = true
            end
          end
        end
      end
      if found then white = white + 1 end
    end
  end
  return { black = black, white = white }
end

local function score_key(s) return "p" .. s.black .. "_" .. s.white end

local function worst_case(guess, candidates, keys)
  for i = 1, #candidates do
    local k = score_key(score(guess, candidates[i]))
    store[k] = (store[k] or 0) + 1
  end
  local worst = 0
  for k = 1, #keys do
    local n = store[keys[k]] or 0
    if n > worst then worst = n end
    store[keys[k]] = nil
  end
  return worst
end

local function pick_guess(candidates, keys)
  local best = candidates[1]
  local best_worst = #candidates + 1
  for i = 1, #candidates do
    local w = worst_case(candidates[i], candidates, keys)
    if w < best_worst then
      best_worst = w
      best = candidates[i]
    end
  end
  return best
end

local function play(secret, codes, keys)
  local candidates = codes
  local guess = "RRGG"
  local turns = 1
  local trail = guess
  local s = score(guess, secret)
  while s.black < 4 do
    local kept = {}
    for i = 1, #candidates do
      local t = score(guess, candidates[i])
      if t.black == s.black and t.white == s.white then kept[#kept + 1] = candidates[i] end
    end
    candidates = kept
    guess = pick_guess(candidates, keys)
    turns = turns + 1
    trail = trail .. " " .. guess .. "(" .. #candidates .. ")"
    s = score(guess, secret)
  end
  return turns, trail
end

store.rng = 4242
local codes = all_codes()
local keys = {}
for b = 0, 4 do for w = 0, 4 - b do keys[#keys + 1] = "p" .. b .. "_" .. w end end
local counts = {}
for t = 1, 10 do counts[t] = 0 end
local total = 0
for g = 1, GAMES do
  local secret = codes[next_random() % 1296 + 1]
  local turns, trail = play(secret, codes, keys)
  print("game " .. g .. " " .. secret .. ": " .. trail)
  counts[turns] = counts[turns] + 1
  total = total + turns
end
for t = 1, 9 do
  if counts[t] > 0 then print(t .. " turns: " .. counts[t]) end
end
print(string.format("mean turns %s rng %d", tostring(math.floor(total * 1000 / GAMES) / 1000), store.rng))
