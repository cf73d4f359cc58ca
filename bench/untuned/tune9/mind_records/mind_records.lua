-- Mastermind with codes written as texts of digits ("1234"): each answer
-- is kept as a record in a history, and a code is still possible when it
-- would have drawn every answer of the history. The pegs are counted
-- character by character; a round's outcome is a tagged table.

local COLOURS = "123456"

local function all_codes()
  local codes = {}
  for n = 0, 1295 do
    codes[#codes + 1] = tostring(n % 6 + 1) .. tostring(math.floor(n / 6) % 6 + 1)
      .. tostring(math.floor(n / 36) % 6 + 1) .. tostring(math.floor(n / 216) % 6 + 1)
  end
  return codes
end

local function count_char(t, ch)
  local n = 0
  for i = 1, #t do
    if t:sub(i, i) == ch then n = n + 1 end
  end
  return n
end

local function blacks(a, b)
  local n = 0
  for i = 1, 4 do
    if a:sub(i, i) == b:sub(i, i) then n = n + 1 end
  end
  return n
end

local function score(guess, code)
  local black = blacks(guess, code)
  local common = 0
  for k = 1, #COLOURS do
    local ch = COLOURS:sub(k, k)
    common = common + math.min(count_char(guess, ch), count_char(code, ch))
  end
  return {guess = guess, black = black, white = common - black}
end

local function fits(code, history)
  local i = 1
  local good = true
  while good and i <= #history do
    local a = history[i]
    local s = score(a.guess, code)
    if s.black ~= a.black or s.white ~= a.white then good = false end
    i = i + 1
  end
  return good
end

local function next_guess(codes, history)
  for _, c in ipairs(codes) do
    if fits(c, history) then return {tag = "Going", text = c} end
  end
  return {tag = "Going", text = "none"}
end

local function round(secret, guess)
  local a = score(guess, secret)
  if a.black == 4 then return {tag = "Solved", n = 0} end
  return {tag = "Going", text = string.format("%db%dw", a.black, a.white)}
end

local function play(secret, codes, first)
  local history = {}
  local guess = first
  local tries = 0
  local playing = true
  while playing do
    tries = tries + 1
    local outcome = round(secret, guess)
    playing = outcome.tag ~= "Solved"
    if playing then
      history[#history + 1] = score(guess, secret)
      local g = next_guess(codes, history)
      guess = g.tag == "Going" and g.text or ""
    end
  end
  return tries
end

local codes = all_codes()
local firsts = {"1122", "1234"}
for f = 0, #firsts - 1 do
  local total = 0
  local most = 0
  local s = f
  while s < #codes do
    local t = play(codes[s + 1], codes, firsts[f + 1])
    total = total + t
    if t > most then most = t end
    if s % 250 == 0 then print(firsts[f + 1] .. " finds " .. codes[s + 1] .. " in " .. t) end
    s = s + 4
  end
  print(firsts[f + 1] .. ": total " .. total .. " most " .. most)
end
