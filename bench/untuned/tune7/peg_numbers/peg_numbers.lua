-- Breaks codes of four pegs in six colours kept as numbers 0..1295, each
-- peg read back by / and %. A reply counts the colours of both codes in
-- lists of six counts; candidates are kept by a filter with a closure,
-- and a guess's replies are counted in a list indexed by black * 5 + white.
local GAMES = 16
local store = {}

local function next_random()
  local s = ((store.seed or 11) * 48271) % 2147483647
  store.seed = s
  return s
end

local function peg(code, i)
  local d = 1
  for _ = 1, i do d = d * 6 end
  return math.floor(code / d) % 6
end

local function reply(guess, secret)
  local black = 0
  local gc = { 0, 0, 0, 0, 0, 0 }
  local sc = { 0, 0, 0, 0, 0, 0 }
  local g, s = guess, secret
  for _ = 1, 4 do
    local a, b = g % 6, s % 6
    if a == b then
      black = black + 1
    else
      gc[a + 1] = gc[a + 1] + 1
      sc[b + 1] = sc[b + 1] + 1
    end
    g = math.floor(g / 6)
    s = math.floor(s / 6)
  end
  local white = 0
  for c = 1, 6 do
    if gc[c] < sc[c] then white = white + gc[c] else white = white + sc[c] end
  end
  return { black, white }
end

local function reply_index(guess, secret)
  local r = reply(guess, secret)
  return r[1] * 5 + r[2]
end

local function filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end

local function worst_case(guess, candidates)
  local parts = {}
  for i = 1, 25 do parts[i] = 0 end
  local worst = 0
  for i = 1, #candidates do
    local r = reply_index(guess, candidates[i]) + 1
    parts[r] = parts[r] + 1
    if parts[r] > worst then worst = parts[r] end
  end
  return worst
end

local function pick_guess(candidates)
  local best = candidates[1]
  local best_worst = #candidates + 1
  for i = 1, #candidates do
    local w = worst_case(candidates[i], candidates)
    if w < best_worst then
      best_worst = w
      best = candidates[i]
    end
  end
  return best
end

local function code_text(code)
  local t = ""
  for i = 0, 3 do t = t .. peg(code, i) end
  return t
end

local function play(secret, codes)
  local candidates = codes
  local guess = 7
  local turns = 1
  local trail = code_text(guess)
  while reply_index(guess, secret) ~= 20 do
    local r = reply_index(guess, secret)
    local g = guess
    candidates = filter(candidates, function(c) return reply_index(g, c) == r end)
    guess = pick_guess(candidates)
    turns = turns + 1
    trail = trail .. " " .. code_text(guess) .. "/" .. #candidates
  end
  return turns, trail
end

local codes = {}
for i = 0, 1295 do codes[#codes + 1] = i end
local counts = {}
for i = 1, 10 do counts[i] = 0 end
local total = 0
for n = 1, GAMES do
  local secret = next_random() % 1296
  local turns, trail = play(secret, codes)
  print("game " .. n .. " " .. code_text(secret) .. ": " .. trail)
  counts[turns] = counts[turns] + 1
  total = total + turns
end
for t = 1, 9 do
  if counts[t] > 0 then print(t .. " turns: " .. counts[t]) end
end
print(string.format("mean turns %s seed %d", tostring(math.floor(total * 1000 / GAMES) / 1000), store.seed))
