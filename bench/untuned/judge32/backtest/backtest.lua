-- Trading rules tried on made-up daily prices: moving-average crossovers,
-- breakouts, mean reversion and momentum, each run over every stock with a
-- cash book and a fee per trade. Prices and money are whole cents.

local DAYS = 2500
local FIRST_DAY = 120
local START_CASH = 1000000
local FEE = 500

local function make_stocks(count, seed)
  local names = { "ACME", "BOLT", "CRUX", "DUNE", "EMBR", "FJRD", "GLYF", "HALO", "IRIS", "JADE" }
  local stocks = {}
  for k = 1, count do
    seed = (seed * 16807) % 2147483647
    local p = 2000 + seed % 18000
    local drift = 0
    local prices = {}
    for d = 0, DAYS - 1 do
      if d % 250 == 0 then
        seed = (seed * 16807) % 2147483647
        drift = seed % 5 - 2
      end
      seed = (seed * 16807) % 2147483647
      local change = seed % 61 - 30 + drift
      p = p + math.floor(p * change / 1000)
      if p < 100 then p = 100 end
      prices[d] = p
    end
    stocks[k] = { name = names[k], prices = prices }
  end
  return stocks
end

local function window_sum(prices, t, w)
  local total = 0
  for i = t - w + 1, t do total = total + prices[i] end
  return total
end

local function highest(prices, from, to)
  local best = prices[from]
  for i = from + 1, to do
    if prices[i] > best then best = prices[i] end
  end
  return best
end

local function lowest(prices, from, to)
  local best = prices[from]
  for i = from + 1, to do
    if prices[i] < best then best = prices[i] end
  end
  return best
end

-- Rules: { kind, a, b }. Returns "buy", "sell" or nil for the day t.
local function signal(rule, prices, t)
  local p = prices[t]
  local kind = rule.kind
  if kind == "crossover" then
    local s, l = rule.a, rule.b
    local fast = window_sum(prices, t, s) * l
    local slow = window_sum(prices, t, l) * s
    if fast > slow then return "buy" elseif fast < slow then return "sell" end
  elseif kind == "breakout" then
    local w = rule.a
    if p > highest(prices, t - w, t - 1) then return "buy"
    elseif p < lowest(prices, t - w, t - 1) then return "sell" end
  elseif kind == "meanrevert" then
    local w, pct = rule.a, rule.b
    local total = window_sum(prices, t, w)
    if p * w * 100 < total * (100 - pct) then return "buy"
    elseif p * w > total then return "sell" end
  elseif kind == "momentum" then
    local before = prices[t - rule.a]
    if p * 100 > before * 104 then return "buy" elseif p < before then return "sell" end
  end
  return nil
end

local function rule_name(rule)
  if rule.kind == "crossover" then return string.format("crossover %d/%d", rule.a, rule.b)
  elseif rule.kind == "breakout" then return string.format("breakout %d", rule.a)
  elseif rule.kind == "meanrevert" then return string.format("mean revert %d at %d%%", rule.a, rule.b)
  else return string.format("momentum %d", rule.a) end
end

local function run_rule(rule, prices)
  local cash, shares, trades = START_CASH, 0, 0
  for t = FIRST_DAY, DAYS - 1 do
    local p = prices[t]
    local s = signal(rule, prices, t)
    if s == "buy" and shares == 0 then
      local n = math.floor((cash - FEE) / p)
      if n > 0 then
        cash = cash - n * p - FEE
        shares = n
        trades = trades + 1
      end
    elseif s == "sell" and shares > 0 then
      cash = cash + shares * p - FEE
      shares = 0
      trades = trades + 1
    end
  end
  return cash + shares * prices[DAYS - 1], trades
end

local function dollars(cents) return string.format("%.2f", cents / 100) end

local function R(kind, a, b) return { kind = kind, a = a, b = b } end

local MARKETS = 12
local rules = { R("crossover", 5, 20), R("crossover", 10, 50), R("crossover", 20, 100), R("crossover", 15, 60),
  R("breakout", 20), R("breakout", 55), R("breakout", 100),
  R("meanrevert", 20, 5), R("meanrevert", 50, 8), R("meanrevert", 100, 12),
  R("momentum", 10), R("momentum", 30), R("momentum", 90) }
print(string.format("%d markets of 10 stocks over %d days, trading from day %d", MARKETS, DAYS, FIRST_DAY))
local totals, trade_counts, wins = {}, {}, {}
for r = 1, #rules do totals[r] = 0; trade_counts[r] = 0; wins[r] = 0 end
local hold_all = 0
for m = 0, MARKETS - 1 do
  local stocks = make_stocks(10, 8675309 + m * 7919)
  local hold_total = 0
  for _, s in ipairs(stocks) do
    local first, last = s.prices[FIRST_DAY], s.prices[DAYS - 1]
    local n = math.floor((START_CASH - FEE) / first)
    local hold = START_CASH - n * first - FEE + n * last
    hold_total = hold_total + hold
    if m == 0 then
      print(string.format("  %s: from %s to %s, high %s, low %s, buy and hold %s", s.name, dollars(first),
        dollars(last), dollars(highest(s.prices, 0, DAYS - 1)), dollars(lowest(s.prices, 0, DAYS - 1)), dollars(hold)))
    end
  end
  hold_all = hold_all + hold_total
  local best, best_value = 1, 0
  for r, rule in ipairs(rules) do
    local total, trades = 0, 0
    for _, s in ipairs(stocks) do
      local value, n = run_rule(rule, s.prices)
      total = total + value
      trades = trades + n
    end
    totals[r] = totals[r] + total
    trade_counts[r] = trade_counts[r] + trades
    if total > best_value then best_value = total; best = r end
  end
  wins[best] = wins[best] + 1
  print(string.format("market %d: buy and hold %s, best %s with %s", m, dollars(hold_total),
    rule_name(rules[best]), dollars(best_value)))
end
local start_all = START_CASH * 10 * MARKETS
print(string.format("buy and hold, all markets: %s (%.1f%%)", dollars(hold_all), (hold_all / start_all - 1) * 100))
for r, rule in ipairs(rules) do
  local gain = string.format("%.1f", (totals[r] / start_all - 1) * 100)
  print(string.format("%s: %s (%s%%), %d trades, best in %d markets", rule_name(rule), dollars(totals[r]), gain,
    trade_counts[r], wins[r]))
end
