-- Mastermind, four pegs of six colours: every code is a list of colour
-- numbers, a guess is scored with counts of each colour kept in lists, and
-- the codes still possible are kept with a filter and a closure over the
-- guess and its answer. Each secret is played with the first code left.

local function code_of(n)
  return {n % 6, math.floor(n / 6) % 6, math.floor(n / 36) % 6, math.floor(n / 216) % 6}
end

local function score(guess, code)
  local black = 0
  local gc = {0, 0, 0, 0, 0, 0}
  local cc = {0, 0, 0, 0, 0, 0}
  for i = 1, 4 do
    if guess[i] == code[i] then
      black = black + 1
    else
      gc[guess[i] + 1] = gc[guess[i] + 1] + 1
      cc[code[i] + 1] = cc[code[i] + 1] + 1
    end
  end
  local white = 0
  for c = 1, 6 do
    white = white + math.min(gc[c], cc[c])
  end
  return {black, white}
end

local function same_answer(a, b)
  return a[1] == b[1] and a[2] == b[2]
end

local function filter(xs, f)
  local out = {}
  for _, x in ipairs(xs) do
    if f(x) then out[#out + 1] = x end
  end
  return out
end

local function show(code)
  local parts = {}
  for i, c in ipairs(code) do parts[i] = tostring(c + 1) end
  return table.concat(parts, "")
end

local function play(secret, codes, first)
  local cands = codes
  local guess = first
  local tries = 0
  local done = false
  while not done do
    tries = tries + 1
    local ans = score(guess, secret)
    if ans[1] == 4 then
      done = true
    else
      cands = filter(cands, function(c) return same_answer(score(guess, c), ans) end)
      guess = cands[1]
    end
  end
  return tries
end

local codes = {}
for n = 0, 1295 do codes[n + 1] = code_of(n) end
local firsts = {code_of(0), code_of(7), code_of(43), code_of(259)}
for f = 0, #firsts - 1 do
  local first = firsts[f + 1]
  local hist = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
  local total = 0
  local worst = 0
  local s = f
  while s < 1296 do
    local t = play(codes[s + 1], codes, first)
    total = total + t
    worst = math.max(worst, t)
    hist[t + 1] = hist[t + 1] + 1
    if s % 300 == 0 then
      print("first " .. show(first) .. " secret " .. show(codes[s + 1]) .. " tries " .. t)
    end
    s = s + 3
  end
  print("first " .. show(first) .. ": total " .. total .. " worst " .. worst .. " spread " .. table.concat(hist, " "))
end
