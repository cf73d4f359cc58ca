-- An exchange's order book for one stock: limit orders to buy and sell
-- arrive from a fixed generator, match against the best resting price
-- first (oldest first at a price), and the rest waits in the book until
-- it is filled or cancelled.

local function next_seed(s) return s * 16807 % 2147483647 end

-- Bids: highest price first; asks: lowest price first; within a price the
-- older order stays ahead.
local function insert_sorted(book, o, is_bid)
  local at = #book + 1
  for i = 1, #book do
    local p = book[i].price
    if (is_bid and p < o.price) or (not is_bid and p > o.price) then at = i; break end
  end
  table.insert(book, at, o)
end

local m = {bids = {}, asks = {}, shares = {}, cash = {}, trades = 0, volume = 0,
           turnover = 0, cancelled = 0, last = 1000}
for t = 0, 15 do m.shares[t] = 0; m.cash[t] = 0 end

-- Matches an incoming order against the other side, then rests what is left.
local function take(o, is_bid)
  local book = is_bid and m.asks or m.bids
  local left = o.qty
  while left > 0 and #book > 0 do
    local best = book[1]
    local crosses
    if is_bid then crosses = best.price <= o.price else crosses = best.price >= o.price end
    if not crosses then break end
    local q = math.min(left, best.qty)
    local value = q * best.price
    local buyer, seller = o.trader, best.trader
    if not is_bid then buyer, seller = best.trader, o.trader end
    m.shares[buyer] = m.shares[buyer] + q
    m.shares[seller] = m.shares[seller] - q
    m.cash[buyer] = m.cash[buyer] - value
    m.cash[seller] = m.cash[seller] + value
    m.trades = m.trades + 1
    m.volume = m.volume + q
    m.turnover = m.turnover + value
    m.last = best.price
    left = left - q
    if q == best.qty then
      table.remove(book, 1)
    else
      best.qty = best.qty - q
    end
  end
  if left > 0 then
    o.qty = left
    if is_bid then insert_sorted(m.bids, o, true) else insert_sorted(m.asks, o, false) end
  end
end

local function remove_id(book, id)
  local gone = 0
  local i = 1
  while i <= #book do
    if book[i].id == id then table.remove(book, i); gone = gone + 1 else i = i + 1 end
  end
  return gone
end

local function cancel(id)
  m.cancelled = m.cancelled + remove_id(m.bids, id) + remove_id(m.asks, id)
end

-- Orders are good for a while only: older ones leave the book unfilled.
local function keep_young(book, cutoff)
  local out = {}
  for i = 1, #book do
    if book[i].id >= cutoff then out[#out + 1] = book[i] end
  end
  return out, #book - #out
end

local function expire(cutoff)
  local gone_b, gone_a
  m.bids, gone_b = keep_young(m.bids, cutoff)
  m.asks, gone_a = keep_young(m.asks, cutoff)
  return gone_b + gone_a
end

local function draw(s, mid, next_id)
  local s1 = next_seed(s)
  local s2 = next_seed(s1)
  local s3 = next_seed(s2)
  local s4 = next_seed(s3)
  local pick = s1 % 20
  local trader = s2 % 16
  local price = mid + s3 % 21 - 10
  local qty = 1 + s4 % 100
  if pick < 2 then return {kind = "cancel", id = next_id - 1 - s3 % 60}, s4 end
  if pick < 11 then return {kind = "buy", trader = trader, price = price, qty = qty}, s4 end
  return {kind = "sell", trader = trader, price = price, qty = qty}, s4
end

local function top(book)
  if #book == 0 then return "-" end
  return string.format("%dx%d", book[1].price, book[1].qty)
end

local seed = 777
local mid = 1000
local next_id = 1
local events = 1200000
local expired = 0
for e = 1, events do
  local ev
  ev, seed = draw(seed, mid, next_id)
  if ev.kind == "cancel" then
    cancel(ev.id)
  else
    take({id = next_id, trader = ev.trader, price = ev.price, qty = ev.qty}, ev.kind == "buy")
  end
  next_id = next_id + 1
  -- The quotes drift toward the last trade.
  if m.last > mid then mid = mid + 1 end
  if m.last < mid then mid = mid - 1 end
  if e % 50 == 0 then
    expired = expired + expire(next_id - 400)
  end
  if e % 100000 == 0 then
    print(string.format("after %d: bid %s ask %s depth %d/%d trades %d volume %d last %d",
      e, top(m.bids), top(m.asks), #m.bids, #m.asks, m.trades, m.volume, m.last))
  end
end
print(string.format("trades %d, volume %d, turnover %d, cancelled %d, expired %d", m.trades, m.volume, m.turnover, m.cancelled, expired))
local net = 0
for t = 0, 15 do
  print(string.format("  trader %d: shares %d cash %d", t, m.shares[t], m.cash[t]))
  net = net + m.shares[t]
end
print(string.format("net shares %d", net))
