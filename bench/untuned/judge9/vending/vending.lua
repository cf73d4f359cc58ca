-- A bank of vending machines driven by a stream of customer events.
-- Each machine is a small state machine; the program reports takings,
-- refunds, sales and breakdowns once every machine has seen every event.

local function next_seed(s) return (s * 16807) % 2147483647 end

local prices = { [0] = 65, 100, 120, 150 }
local coins = { [0] = 5, 10, 25, 50, 100 }

-- Turns a random number into an event.
local function event_of(r)
  local kind = r % 10
  local rest = math.floor(r / 10)
  if kind < 5 then return { tag = "Coin", v = coins[rest % 5] } end
  if kind < 7 then return { tag = "Select", item = rest % 4 } end
  if kind == 7 then return { tag = "Cancel" } end
  if kind == 8 then return { tag = "Tick" } end
  return { tag = "Kick" }
end

local function fresh_machine()
  return { state = { tag = "Idle" }, stock = { [0] = 10, 10, 10, 10 },
           cash = 0, refunds = 0, sales = 0, soldout = 0, repairs = 0 }
end

local function breaks(r) return math.floor(r / 100) % 29 == 0 end

local function restock(m)
  m.state = { tag = "Idle" }
  for i = 0, 3 do m.stock[i] = 10 end
end

local function sell(m, amount, item)
  local left = m.stock[item]
  if left == 0 then
    m.state = { tag = "Paid", amount = amount }
    m.soldout = m.soldout + 1
    return
  end
  local price = prices[item]
  if amount < price then return end
  m.stock[item] = left - 1
  m.state = { tag = "Vending", item = item, change = amount - price }
  m.cash = m.cash + price
  m.sales = m.sales + 1
end

local function on_idle(m, ev, r)
  if ev.tag == "Coin" then
    m.state = { tag = "Paid", amount = ev.v }
  elseif ev.tag == "Kick" then
    if breaks(r) then m.state = { tag = "Broken", left = 3 } end
  elseif ev.tag == "Tick" then
    -- A service visit fills every slot up again.
    if math.floor(r / 10) % 16 == 0 then restock(m) end
  end
end

local function on_paid(m, amount, ev, r)
  local t = ev.tag
  if t == "Coin" then
    if amount + ev.v > 300 then
      m.refunds = m.refunds + ev.v
    else
      m.state = { tag = "Paid", amount = amount + ev.v }
    end
  elseif t == "Select" then
    sell(m, amount, ev.item)
  elseif t == "Cancel" then
    m.refunds = m.refunds + amount
    m.state = { tag = "Idle" }
  elseif t == "Kick" then
    if breaks(r) then
      m.refunds = m.refunds + amount
      m.state = { tag = "Broken", left = 3 }
    end
  end
end

local function on_vending(m, change, ev)
  if ev.tag == "Tick" then
    m.refunds = m.refunds + change
    m.state = { tag = "Idle" }
  elseif ev.tag == "Coin" then
    m.refunds = m.refunds + ev.v
  end
end

local function on_broken(m, left, ev)
  if ev.tag == "Tick" then
    if left <= 1 then
      m.state = { tag = "Idle" }
      m.repairs = m.repairs + 1
    else
      m.state = { tag = "Broken", left = left - 1 }
    end
  elseif ev.tag == "Coin" then
    m.refunds = m.refunds + ev.v
  end
end

local function step(m, ev, r)
  local st = m.state
  if st.tag == "Idle" then on_idle(m, ev, r)
  elseif st.tag == "Paid" then on_paid(m, st.amount, ev, r)
  elseif st.tag == "Vending" then on_vending(m, st.change, ev)
  elseif st.tag == "Broken" then on_broken(m, st.left, ev)
  end
end

local function count_tag(machines, tag)
  local n = 0
  for _, m in ipairs(machines) do
    if m.state.tag == tag then n = n + 1 end
  end
  return n
end

local count, rounds = 24, 60000
local machines = {}
for i = 1, count do machines[i] = fresh_machine() end
local seed = 20250101
for round = 1, rounds do
  for i = 1, count do
    seed = next_seed(seed)
    step(machines[i], event_of(seed), seed)
  end
end
local cash, refunds, sales, soldout, repairs, stock_left = 0, 0, 0, 0, 0, 0
for _, m in ipairs(machines) do
  cash = cash + m.cash
  refunds = refunds + m.refunds
  sales = sales + m.sales
  soldout = soldout + m.soldout
  repairs = repairs + m.repairs
  stock_left = stock_left + m.stock[0] + m.stock[1] + m.stock[2] + m.stock[3]
end
print("events " .. count * rounds)
print("cash " .. cash .. " refunds " .. refunds .. " sales " .. sales)
print("soldout " .. soldout .. " repairs " .. repairs .. " stock left " .. stock_left)
print("idle " .. count_tag(machines, "Idle") .. " paid " .. count_tag(machines, "Paid") ..
      " vending " .. count_tag(machines, "Vending") .. " broken " .. count_tag(machines, "Broken"))
