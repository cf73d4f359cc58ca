-- A vending machine as a machine of states: coins, picks and cancels drawn
-- from a fixed generator feed it, and every event turns the state into a new
-- one (idle, paying with a credit, vending an item with change, refunding
-- with a reason, or finding an item sold out). The caller reads each new
-- state to keep the stock, the takings and the refunds.

local function next_seed(s) return s * 16807 % 2147483647 end

local coins = { [0] = 5, 10, 25, 100 }

local function draw(seed, items)
  local r = seed % 10
  local k = math.floor(seed / 10)
  if r < 6 then return { kind = "coin", v = coins[k % 4] } end
  if r < 9 then return { kind = "pick", i = k % items } end
  return { kind = "cancel" }
end

local function settle(credit, item, prices, names)
  if item >= 0 and credit >= prices[item + 1] then
    return { kind = "vend", item = item, change = credit - prices[item + 1], name = names[item + 1] }
  end
  if credit > 300 then return { kind = "refund", amount = credit, why = "over the limit" } end
  return { kind = "paying", credit = credit, item = item }
end

local function step(st, ev, prices, stock, names)
  if st.kind == "paying" then
    if ev.kind == "coin" then return settle(st.credit + ev.v, st.item, prices, names) end
    if ev.kind == "pick" then
      if stock[ev.i + 1] == 0 then return { kind = "refund", amount = st.credit, why = "sold out" } end
      return settle(st.credit, ev.i, prices, names)
    end
    if st.credit > 0 then return { kind = "refund", amount = st.credit, why = "cancelled" } end
    return { kind = "idle" }
  end
  if ev.kind == "coin" then return { kind = "paying", credit = ev.v, item = -1 } end
  if ev.kind == "pick" then
    if stock[ev.i + 1] == 0 then return { kind = "soldout", name = names[ev.i + 1] } end
    return { kind = "paying", credit = 0, item = ev.i }
  end
  return { kind = "idle" }
end

local function run(label, events, restock)
  local names = { "cola", "water", "crisps", "gum", "sandwich", "coffee", "apple" }
  local prices = { 65, 40, 80, 25, 150, 95, 55 }
  local items = #names
  local stock, sales = {}, {}
  for i = 1, items do stock[i] = 6; sales[i] = 0 end
  local st = { kind = "idle" }
  local seed = 4242
  local takings, change, refunded, refunds, misses, letters = 0, 0, 0, 0, 0, 0
  local last = "none"
  for e = 0, events - 1 do
    seed = next_seed(seed)
    st = step(st, draw(seed, items), prices, stock, names)
    local k = st.kind
    if k == "vend" then
      local sold = st.item + 1
      stock[sold] = stock[sold] - 1
      sales[sold] = sales[sold] + 1
      takings = takings + prices[sold]
      change = change + st.change
      letters = letters + #st.name
      last = st.name
    elseif k == "refund" then
      if st.amount > 0 then
        refunded = refunded + st.amount
        refunds = refunds + 1
      end
      letters = letters + #st.why
    elseif k == "soldout" then
      misses = misses + 1
      letters = letters + #st.name
    end
    if e % restock == restock - 1 then
      for i = 1, items do
        if stock[i] < 3 then stock[i] = 6 end
      end
    end
  end
  local s = {}
  for i = 1, items do s[i] = string.format("%d", sales[i]) end
  print(string.format("%s: %d events, takings %d, change %d, refunded %d in %d", label, events, takings, change, refunded, refunds))
  print(string.format("  sold out %d times, letters %d, last sold %s, sales %s", misses, letters, last, table.concat(s, " ")))
end

run("busy", 3000000, 40)
run("quiet", 2200000, 400)
