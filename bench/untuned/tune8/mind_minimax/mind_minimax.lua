-- A Mastermind breaker with codes as lists of four colour numbers and a
-- minimax pick over all codes (the same program as main.tovu).
local GAMES = 2

local function all_codes()
  local codes = {}
  for n = 0, 1295 do
    codes[#codes + 1] = {n % 6, math.floor(n / 6) % 6, math.floor(n / 36) % 6, math.floor(n / 216)}
  end
  return codes
end

local function iota(n) local t = {} for i = 0, n - 1 do t[#t + 1] = i end return t end
local function filter(xs, f) local t = {} for _, x in ipairs(xs) do if f(x) then t[#t + 1] = x end end return t end
local function map(xs, f) local t = {} for i, x in ipairs(xs) do t[i] = f(x) end return t end

local function sum(xs)
  local t = 0
  for _, x in ipairs(xs) do t = t + x end
  return t
end

local function reply(guess, secret)
  local black = #filter(iota(4), function(i) return guess[i + 1] == secret[i + 1] end)
  local shared = map(iota(6), function(c)
    return math.min(#filter(guess, function(p) return p == c end), #filter(secret, function(p) return p == c end))
  end)
  return black * 5 + (sum(shared) - black)
end

local function worst(guess, candidates)
  local counts = {}
  for k = 0, 24 do counts[k] = 0 end
  for _, c in ipairs(candidates) do
    local k = reply(guess, c)
    counts[k] = counts[k] + 1
  end
  local m = 0
  for k = 0, 24 do if counts[k] > m then m = counts[k] end end
  return m
end

local function is_candidate(code, candidates)
  for _, c in ipairs(candidates) do
    if c[1] == code[1] and c[2] == code[2] and c[3] == code[3] and c[4] == code[4] then return true end
  end
  return false
end

local function pick(codes, candidates)
  if #candidates <= 2 then return candidates[1] end
  local best, best_worst, best_possible = candidates[1], 9999, false
  for _, g in ipairs(codes) do
    local w = worst(g, candidates)
    if w <= best_worst then
      local possible = is_candidate(g, candidates)
      if w < best_worst or (possible and not best_possible) then
        best, best_worst, best_possible = g, w, possible
      end
    end
  end
  return best
end

local function show(code) return table.concat(code, "") end

local function play(secret, codes)
  local candidates = codes
  local guess = {0, 0, 1, 1}
  local r = reply(guess, secret)
  local trail = show(guess)
  local turns = 1
  while r ~= 20 do
    local kept = {}
    for _, c in ipairs(candidates) do
      if reply(guess, c) == r then kept[#kept + 1] = c end
    end
    candidates = kept
    guess = pick(codes, candidates)
    r = reply(guess, secret)
    trail = trail .. " " .. show(guess)
    turns = turns + 1
  end
  print(show(secret) .. " " .. turns .. ": " .. trail)
  return turns
end

local codes = all_codes()
local seed, total = 777, 0
for _ = 1, GAMES do
  seed = (seed * 48271) % 2147483647
  total = total + play(codes[seed % 1296 + 1], codes)
end
print("total turns " .. total)
