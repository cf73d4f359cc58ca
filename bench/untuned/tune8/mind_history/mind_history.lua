-- A Mastermind breaker with codes as records of four pegs and a history of
-- turns (the same program as main.tovu).
local COLOURS = {"red", "green", "blue", "yellow", "white", "black"}
local GAMES = 400

local function peg(code, i)
  if i == 0 then return code.a elseif i == 1 then return code.b
  elseif i == 2 then return code.c else return code.d end
end

local function all_codes()
  local codes = {}
  for n = 0, 1295 do
    codes[#codes + 1] = {a = n % 6, b = math.floor(n / 6) % 6, c = math.floor(n / 36) % 6, d = math.floor(n / 216)}
  end
  return codes
end

local function score(guess, secret)
  local black = 0
  local gc = {0, 0, 0, 0, 0, 0}
  local sc = {0, 0, 0, 0, 0, 0}
  for i = 0, 3 do
    local g, s = peg(guess, i), peg(secret, i)
    if g == s then black = black + 1
    else gc[g + 1] = gc[g + 1] + 1; sc[s + 1] = sc[s + 1] + 1 end
  end
  local white = 0
  for c = 1, 6 do white = white + math.min(gc[c], sc[c]) end
  return {black = black, white = white}
end

local function consistent(code, history)
  for _, t in ipairs(history) do
    local a = score(t.guess, code)
    if a.black ~= t.answer.black or a.white ~= t.answer.white then return false end
  end
  return true
end

local function name(code)
  local parts = {}
  for i = 0, 3 do parts[#parts + 1] = COLOURS[peg(code, i) + 1] end
  return table.concat(parts, " ")
end

local function play(secret, codes)
  local history = {}
  local guess = {a = 0, b = 0, c = 1, d = 1}
  while true do
    local answer = score(guess, secret)
    history[#history + 1] = {guess = guess, answer = answer}
    if answer.black == 4 then break end
    local left = {}
    for _, c in ipairs(codes) do
      if consistent(c, history) then left[#left + 1] = c end
    end
    guess = left[math.floor(#left / 2) + 1]
  end
  return history
end

local codes = all_codes()
local tally = {}
for i = 0, 11 do tally[i] = 0 end
local seed = 4242
for _ = 1, GAMES do
  seed = (seed * 16807) % 2147483647
  local secret = codes[seed % 1296 + 1]
  local history = play(secret, codes)
  local last = history[#history]
  print(string.format("%s: %d turns, last %d/%d", name(secret), #history, last.answer.black, last.answer.white))
  tally[#history] = tally[#history] + 1
end
for t = 1, 11 do
  if tally[t] > 0 then print(t .. " turns: " .. tally[t]) end
end
