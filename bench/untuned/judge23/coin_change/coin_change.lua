-- Coin change: for many made-up coin systems, count the ways to make an
-- amount (modulo a prime, the counts grow fast), find the fewest coins for
-- every amount, and count the amounts where a greedy till gives more coins
-- than it needs.

local MODULUS = 1000000007

local function next_seed(s) return (s * 16807) % 2147483647 end

local function sort_down(xs)
  local out = {}
  for i = 1, #xs do out[i] = xs[i] end
  for i = 2, #out do
    local v = out[i]
    local j = i - 1
    while j >= 1 and out[j] < v do
      out[j + 1] = out[j]
      j = j - 1
    end
    out[j + 1] = v
  end
  return out
end

local function count_ways(coins, target)
  local ways = { [0] = 1 }
  for a = 1, target do ways[a] = 0 end
  for _, c in ipairs(coins) do
    for a = c, target do
      ways[a] = (ways[a] + ways[a - c]) % MODULUS
    end
  end
  return ways[target]
end

-- best[a] is the fewest coins that make a, or -1 when no mix does.
local function fewest_table(coins, target)
  local best = { [0] = 0 }
  for a = 1, target do
    local b = -1
    for _, c in ipairs(coins) do
      if c <= a then
        local prev = best[a - c]
        if prev >= 0 and (b < 0 or prev + 1 < b) then b = prev + 1 end
      end
    end
    best[a] = b
  end
  return best
end

-- Coins the greedy till hands out (largest first), or -1 when it gets stuck.
local function greedy_count(down, amount)
  local left, n = amount, 0
  for i = 1, #down do
    local c = down[i]
    if left >= c then
      local k = math.floor(left / c)
      n = n + k
      left = left - k * c
    end
  end
  if left > 0 then return -1 end
  return n
end

local seed = 20240601
local cases = 1200
local total_ways, total_worse, total_stuck = 0, 0, 0
for case = 0, cases - 1 do
  seed = next_seed(seed)
  local ncoins = 3 + seed % 5
  local coins = {}
  for k = 1, ncoins do
    seed = next_seed(seed)
    coins[k] = 1 + seed % 60
  end
  seed = next_seed(seed)
  local target = 1500 + seed % 2500
  local ways = count_ways(coins, target)
  local best = fewest_table(coins, target)
  local down = sort_down(coins)
  local worse, stuck = 0, 0
  for a = 1, target do
    local g = greedy_count(down, a)
    if best[a] >= 0 then
      if g < 0 then
        stuck = stuck + 1
      elseif g > best[a] then
        worse = worse + 1
      end
    end
  end
  if case % 80 == 0 then
    local parts = {}
    for i, c in ipairs(coins) do parts[i] = string.format("%d", c) end
    print(string.format("case %d coins %s target %d: ways %d fewest %d greedy worse %d stuck %d",
      case, table.concat(parts, ","), target, ways, best[target], worse, stuck))
  end
  total_ways = (total_ways + ways) % MODULUS
  total_worse = total_worse + worse
  total_stuck = total_stuck + stuck
end
print(string.format("cases %d ways sum %d greedy worse %d stuck %d", cases, total_ways, total_worse, total_stuck))
