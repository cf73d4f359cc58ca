-- Breaks codes of four pegs in six colours written as texts of four
-- letters, each peg cut with sub and its colour found in the letters'
-- text. A reply counts both codes' colours in lists of six counts; the
-- candidates are kept by a filter, and a guess's replies are counted in
-- a list indexed by black * 5 + white.
local LETTERS = "ABCDEF"
local GAMES = 14
local store = {}

local function draw()
  local s = ((store.lcg or 3) * 48271) % 2147483647
  store.lcg = s
  return s
end

local function code_of(n)
  local function at(k) return LETTERS:sub(k + 1, k + 1) end
  return at(n % 6) .. at(math.floor(n / 6) % 6) .. at(math.floor(n / 36) % 6) .. at(math.floor(n / 216) % 6)
end

local function answer(guess, secret)
  local black = 0
  local gc = { 0, 0, 0, 0, 0, 0 }
  local sc = { 0, 0, 0, 0, 0, 0 }
  for i = 1, 4 do
    local a, b = guess:sub(i, i), secret:sub(i, i)
    if a == b then
      black = black + 1
    else
      local x = LETTERS:find(a, 1, true)
      local y = LETTERS:find(b, 1, true)
      gc[x] = gc[x] + 1
      sc[y] = sc[y] + 1
    end
  end
  local white = 0
  for c = 1, 6 do white = white + math.min(gc[c], sc[c]) end
  return black * 5 + white
end

local function worst_of(guess, candidates)
  local tally = {}
  for i = 1, 21 do tally[i] = 0 end
  local worst = 0
  for i = 1, #candidates do
    local k = answer(guess, candidates[i]) + 1
    tally[k] = tally[k] + 1
    if tally[k] > worst then worst = tally[k] end
  end
  return worst
end

local function next_guess(candidates)
  local best = candidates[1]
  local least = #candidates + 1
  for i = 1, #candidates do
    local w = worst_of(candidates[i], candidates)
    if w < least then
      least = w
      best = candidates[i]
    end
  end
  return best
end

local function filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end

local function solve(secret, codes)
  local left = codes
  local guess = "AABB"
  local steps = { guess }
  local a = answer(guess, secret)
  while a ~= 20 do
    local g, want = guess, a
    left = filter(left, function(c) return answer(g, c) == want end)
    guess = next_guess(left)
    steps[#steps + 1] = guess
    a = answer(guess, secret)
  end
  return steps
end

local codes = {}
for n = 0, 1295 do codes[#codes + 1] = code_of(n) end
local lengths = {}
for i = 1, 10 do lengths[i] = 0 end
local total = 0
for g = 1, GAMES do
  local secret = codes[draw() % 1296 + 1]
  local steps = solve(secret, codes)
  print("game " .. g .. " " .. secret .. ": " .. table.concat(steps, " "))
  lengths[#steps] = lengths[#steps] + 1
  total = total + #steps
end
for t = 1, 9 do
  if lengths[t] > 0 then print(t .. " guesses: " .. lengths[t]) end
end
print(string.format("mean %s lcg %d", tostring(math.floor(total * 1000 / GAMES) / 1000), store.lcg))
