-- A Mastermind code breaker: four pegs of six colours, each guess picked
-- among the codes still possible so that the worst answer leaves the
-- fewest of them.

local seed = 4242
local function rnd(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local PEGS, COLOURS = 4, 6
local LETTERS = {"R", "G", "B", "Y", "O", "P"}

local codes = {}
for i = 0, COLOURS ^ PEGS - 1 do
  local code = {}
  local n = i
  for k = PEGS, 1, -1 do
    code[k] = n % COLOURS
    n = math.floor(n / COLOURS)
  end
  codes[#codes + 1] = code
end

local function show(code)
  local s = {}
  for k = 1, PEGS do s[k] = LETTERS[code[k] + 1] end
  return table.concat(s)
end

-- The answer as one number: five times the black pegs plus the white.
local function score(a, b)
  local black = 0
  local ca, cb = {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}
  for k = 1, PEGS do
    if a[k] == b[k] then
      black = black + 1
    else
      ca[a[k] + 1] = ca[a[k] + 1] + 1
      cb[b[k] + 1] = cb[b[k] + 1] + 1
    end
  end
  local white = 0
  for c = 1, COLOURS do white = white + math.min(ca[c], cb[c]) end
  return black * 5 + white
end

local function pick(candidates)
  local best, best_worst = candidates[1], #candidates + 1
  for _, g in ipairs(candidates) do
    local counts = {}
    for i = 1, 21 do counts[i] = 0 end
    local worst = 0
    for _, c in ipairs(candidates) do
      local s = score(codes[g], codes[c]) + 1
      counts[s] = counts[s] + 1
      if counts[s] > worst then worst = counts[s] end
    end
    if worst < best_worst then
      best, best_worst = g, worst
    end
  end
  return best
end

local function solve(secret)
  local candidates = {}
  for i = 1, #codes do candidates[i] = i end
  local guess = 6 + 1 + 1  -- RRGG, 0011 in base six
  local trail = {}
  local turns = 0
  local solved = false
  while not solved do
    turns = turns + 1
    local answer = score(codes[guess], codes[secret])
    trail[#trail + 1] = show(codes[guess]) .. ":" .. math.floor(answer / 5) .. (answer % 5)
    if answer == PEGS * 5 then
      solved = true
    else
      local left = {}
      for _, c in ipairs(candidates) do
        if score(codes[guess], codes[c]) == answer then left[#left + 1] = c end
      end
      candidates = left
      guess = pick(candidates)
    end
  end
  return turns, table.concat(trail, " ")
end

local histogram = {0, 0, 0, 0, 0, 0, 0, 0}
local total = 0
local games = 60
for game = 1, games do
  local secret = rnd(#codes) + 1
  local turns, trail = solve(secret)
  histogram[turns] = histogram[turns] + 1
  total = total + turns
  print(string.format("%d %s in %d: %s", game, show(codes[secret]), turns, trail))
end
local parts = {}
for t = 1, 8 do parts[t] = t .. "=" .. histogram[t] end
print("turns " .. table.concat(parts, " "))
print(string.format("games %d, turns %d, mean %.3f", games, total, total / games))
