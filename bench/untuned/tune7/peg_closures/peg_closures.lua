-- Breaks codes of four pegs in six colours kept as lists of four numbers,
-- with the reply worked out by filters and maps over closures, the reply a
-- record, and every guess the candidate whose worst reply leaves the
-- fewest codes (the replies counted in a list, read by a max).
local GAMES = 10
local NAMES = { "red", "green", "blue", "yellow", "white", "black" }
local store = {}

local function roll()
  local s = ((store.state or 99) * 16807) % 2147483647
  store.state = s
  return s
end

local function iota(n) local t = {} for i = 1, n do t[i] = i - 1 end return t end
local function map(xs, f) local t = {} for i = 1, #xs do t[i] = f(xs[i]) end return t end
local function filter(xs, f)
  local t = {}
  for i = 1, #xs do if f(xs[i]) then t[#t + 1] = xs[i] end end
  return t
end
local function max_of(xs, d)
  local m = d
  for i = 1, #xs do if i == 1 or xs[i] > m then m = xs[i] end end
  return m
end

local function all_codes()
  return map(iota(1296), function(n)
    return { n % 6, math.floor(n / 6) % 6, math.floor(n / 36) % 6, math.floor(n / 216) % 6 }
  end)
end

local function reply(guess, secret)
  local black = #filter(iota(4), function(i) return guess[i + 1] == secret[i + 1] end)
  local common = map(iota(6), function(c)
    return math.min(#filter(guess, function(x) return x == c end), #filter(secret, function(x) return x == c end))
  end)
  local same = 0
  for c = 1, 6 do same = same + common[c] end
  return { black = black, white = same - black }
end

local function worst_case(guess, candidates)
  local counts = map(iota(25), function() return 0 end)
  for i = 1, #candidates do
    local r = reply(guess, candidates[i])
    local k = r.black * 5 + r.white + 1
    counts[k] = counts[k] + 1
  end
  return max_of(counts, 0)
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

local function show(code)
  return table.concat(map(code, function(p) return NAMES[p + 1] end), "-")
end

local function play(secret, codes)
  local candidates = codes
  local guess = { 0, 0, 1, 1 }
  local turns = 1
  local r = reply(guess, secret)
  local trail = show(guess)
  while r.black < 4 do
    local g, want = guess, r
    candidates = filter(candidates, function(c)
      local t = reply(g, c)
      return t.black == want.black and t.white == want.white
    end)
    guess = pick_guess(candidates)
    turns = turns + 1
    trail = trail .. " " .. show(guess)
    r = reply(guess, secret)
  end
  return { black = turns, white = trail }
end

local codes = all_codes()
local turns_seen = map(iota(10), function() return 0 end)
local sum = 0
for n = 1, GAMES do
  local secret = codes[roll() % 1296 + 1]
  local game = play(secret, codes)
  print("game " .. n .. " " .. show(secret) .. " in " .. game.black .. ": " .. game.white)
  turns_seen[game.black + 1] = turns_seen[game.black + 1] + 1
  sum = sum + game.black
end
for t = 1, 9 do
  if turns_seen[t + 1] > 0 then print(t .. " turns: " .. turns_seen[t + 1]) end
end
print(string.format("mean turns %s state %d", tostring(math.floor(sum * 1000 / GAMES) / 1000), store.state))
