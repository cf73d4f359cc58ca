-- A Mastermind breaker with codes as texts of four letters from "ABCDEF"
-- (the same program as main.tovu).
local LETTERS = "ABCDEF"
local GAMES = 16

local function next_seed(s) return (s * 16807) % 2147483647 end

local function letter(n) return LETTERS:sub(n + 1, n + 1) end

local function all_codes()
  local codes = {}
  for n = 0, 1295 do
    codes[#codes + 1] = letter(n % 6) .. letter(math.floor(n / 6) % 6) .. letter(math.floor(n / 36) % 6) .. letter(math.floor(n / 216))
  end
  return codes
end

local function count_of(code, l)
  local n = 0
  for i = 1, #code do if code:sub(i, i) == l then n = n + 1 end end
  return n
end

local function score(guess, secret)
  local black = 0
  for i = 1, 4 do
    if guess:sub(i, i) == secret:sub(i, i) then black = black + 1 end
  end
  local common = 0
  for k = 0, 5 do
    local l = letter(k)
    common = common + math.min(count_of(guess, l), count_of(secret, l))
  end
  return {black, common - black}
end

local function same(a, b) return a[1] == b[1] and a[2] == b[2] end

local store = {}
local function split_key(b, w) return "split " .. b .. "/" .. w end

local function worst_split(guess, candidates)
  for b = 0, 4 do for w = 0, 4 - b do store[split_key(b, w)] = 0 end end
  for _, c in ipairs(candidates) do
    local a = score(guess, c)
    local k = split_key(a[1], a[2])
    store[k] = store[k] + 1
  end
  local worst = 0
  for b = 0, 4 do for w = 0, 4 - b do
    local n = store[split_key(b, w)]
    if n > worst then worst = n end
  end end
  return worst
end

local function pick(candidates)
  if #candidates == 1 then return candidates[1] end
  local best = candidates[1]
  local best_worst = #candidates + 1
  for _, g in ipairs(candidates) do
    local w = worst_split(g, candidates)
    if w < best_worst then best_worst = w; best = g end
  end
  return best
end

local function show(a) return string.format("%db%dw", a[1], a[2]) end

local function play(secret, codes)
  local candidates = codes
  local guess = "AABB"
  local answer = score(guess, secret)
  local trail = guess .. ":" .. show(answer)
  local turns = 1
  while answer[1] ~= 4 do
    local kept = {}
    for _, c in ipairs(candidates) do
      if same(score(guess, c), answer) then kept[#kept + 1] = c end
    end
    candidates = kept
    guess = pick(candidates)
    answer = score(guess, secret)
    trail = trail .. " " .. guess .. ":" .. show(answer)
    turns = turns + 1
  end
  return turns, trail
end

local codes = all_codes()
local seed = 12345
local total, most = 0, 0
for _ = 1, GAMES do
  seed = next_seed(seed)
  local secret = codes[seed % 1296 + 1]
  local turns, trail = play(secret, codes)
  print(secret .. " in " .. turns .. ": " .. trail)
  total = total + turns
  if turns > most then most = turns end
end
print("games " .. GAMES .. " turns " .. total .. " most " .. most)
