-- A round-robin tournament scheduler: the circle method over a shuffled
-- order of teams, each schedule checked (every pair meets once), scored
-- by home/away breaks and by the teams' travel between cities, and the
-- cheapest of many shuffles kept.

local function next_seed(x) return (x * 16807) % 2147483647 end

-- Teams are numbered from 0; lists are 1-based.
local function circle_schedule(order)
  local n = #order
  local arr = order
  local rounds = {}
  for r = 0, n - 2 do
    local games = {}
    for i = 0, n / 2 - 1 do
      local a, b = arr[i + 1], arr[n - i]
      local flip
      if i == 0 then flip = r % 2 == 1 else flip = i % 2 == 1 end
      if flip then
        games[#games + 1] = {home = b, away = a}
      else
        games[#games + 1] = {home = a, away = b}
      end
    end
    rounds[#rounds + 1] = games
    local turned = {arr[1], arr[n]}
    for i = 2, n - 1 do turned[#turned + 1] = arr[i] end
    arr = turned
  end
  return rounds
end

local function check(rounds, n)
  local met = {}
  for i = 0, n * n - 1 do met[i] = 0 end
  for _, games in ipairs(rounds) do
    for _, g in ipairs(games) do
      local lo, hi = math.min(g.home, g.away), math.max(g.home, g.away)
      met[lo * n + hi] = met[lo * n + hi] + 1
    end
  end
  for a = 0, n - 1 do
    for b = a + 1, n - 1 do
      if met[a * n + b] ~= 1 then return false end
    end
  end
  return true
end

local function cost(rounds, city, n)
  local at, last = {}, {}
  for t = 0, n - 1 do at[t] = city[t]; last[t] = -1 end
  local travel, breaks = 0, 0
  for _, games in ipairs(rounds) do
    for _, g in ipairs(games) do
      local place = city[g.home]
      travel = travel + math.abs(at[g.home] - place) + math.abs(at[g.away] - place)
      at[g.home] = place
      at[g.away] = place
      if last[g.home] == 1 then breaks = breaks + 1 end
      if last[g.away] == 0 then breaks = breaks + 1 end
      last[g.home] = 1
      last[g.away] = 0
    end
  end
  for t = 0, n - 1 do travel = travel + math.abs(at[t] - city[t]) end
  return travel, breaks
end

local function show_round(games)
  local parts = {}
  for _, g in ipairs(games) do parts[#parts + 1] = string.format("%d-%d", g.home, g.away) end
  return table.concat(parts, " ")
end

local seed = 777
local total = 0
for _, n in ipairs({6, 8, 10, 12, 16, 20, 24, 30}) do
  local city, order = {}, {}
  for t = 0, n - 1 do
    seed = next_seed(seed)
    city[t] = seed % 1000
    order[t + 1] = t
  end
  local best, best_breaks, best_rounds = -1, 0, nil
  for _ = 1, 4000 do
    for i = n - 1, 1, -1 do
      seed = next_seed(seed)
      local j = seed % (i + 1)
      order[i + 1], order[j + 1] = order[j + 1], order[i + 1]
    end
    local rounds = circle_schedule(order)
    local travel, breaks = cost(rounds, city, n)
    if best < 0 or travel < best then
      best, best_breaks, best_rounds = travel, breaks, rounds
    end
    total = total + travel
  end
  print(string.format("teams %d best travel %d breaks %d valid %s", n, best, best_breaks,
                      tostring(check(best_rounds, n))))
  print("  first round " .. show_round(best_rounds[1]))
end
print(string.format("total travel %d", total))
