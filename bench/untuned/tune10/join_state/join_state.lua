-- Orders joined to customers and products through index lists, each
-- joined row a record holding the order, the customer and the product.
-- The rows are grouped by the customer's segment and the product's brand
-- in a helper that answers both the groups and the key's index list; a
-- group is a record with its key and a totals record, rebuilt by a helper
-- of its own, and each order's state is one of three kinds. Each round
-- keeps the groups with sales, orders them by an insertion sort and
-- prints them.
local SEGMENTS = {"retail", "trade", "online", "export"}
local BRANDS = {"acme", "bolt", "crux", "dyna", "echo", "flux", "gala", "hexa", "ion", "jade", "kilo", "lumo"}

local function next_seed(s) return (s * 16807) % 2147483647 end

local function index_of(ids, top)
  local idx = {}
  for i = 1, top do idx[i] = -1 end
  for i = 1, #ids do idx[ids[i] + 1] = i - 1 end
  return idx
end

local function add_totals(t, row)
  local o = row.order
  local amount = row.product.price * o.qty
  local s = o.state
  if s.kind == "paid" then
    return {orders = t.orders + 1, units = t.units + o.qty, paid = t.paid + amount, refunded = t.refunded, pending = t.pending}
  elseif s.kind == "refunded" then
    return {orders = t.orders + 1, units = t.units + o.qty, paid = t.paid + amount - s.part, refunded = t.refunded + s.part, pending = t.pending}
  else
    return {orders = t.orders + 1, units = t.units, paid = t.paid, refunded = t.refunded, pending = t.pending + amount}
  end
end

local function add_row(groups, index, row)
  local key = row.customer.segment * #BRANDS + row.product.brand
  local at = index[key + 1]
  if at < 0 then
    at = #groups
    index[key + 1] = at
    groups[#groups + 1] = {key = key, name = SEGMENTS[row.customer.segment + 1] .. "-" .. BRANDS[row.product.brand + 1],
      totals = {orders = 0, units = 0, paid = 0, refunded = 0, pending = 0}}
  end
  local g = groups[at + 1]
  groups[at + 1] = {key = g.key, name = g.name, totals = add_totals(g.totals, row)}
  return {groups, index}
end

local function by_paid(groups)
  local out = {}
  for i = 1, #groups do out[i] = groups[i] end
  for i = 2, #out do
    local g = out[i]
    local j = i
    while j > 1 and out[j - 1].totals.paid < g.totals.paid do
      out[j] = out[j - 1]
      j = j - 1
    end
    out[j] = g
  end
  return out
end

local seed = 5
local customers = {}
for i = 0, 1999 do
  seed = next_seed(seed)
  customers[#customers + 1] = {id = 10 + i * 2, name = "cust" .. i, segment = seed % #SEGMENTS}
end
local products = {}
for i = 0, 499 do
  seed = next_seed(seed)
  products[#products + 1] = {id = 3 + i * 3, brand = seed % #BRANDS, price = 1 + math.floor(seed / 12) % 60}
end
local cids, pids = {}, {}
for i = 1, #customers do cids[i] = customers[i].id end
for i = 1, #products do pids[i] = products[i].id end
local cidx = index_of(cids, 4100)
local pidx = index_of(pids, 1600)
local PAID = {kind = "paid"}
local PENDING = {kind = "pending"}
for round = 0, 47 do
  local orders = {}
  for n = 0, 29999 do
    seed = next_seed(seed)
    local c = customers[seed % #customers + 1].id
    seed = next_seed(seed)
    local p = products[seed % #products + 1].id
    local q = 1 + math.floor(seed / 3) % 5
    local d = math.floor(seed / 17) % 10
    local state = d == 0 and PENDING or (d == 1 and {kind = "refunded", part = q} or PAID)
    orders[#orders + 1] = {id = n, customer = c, product = p, qty = q, state = state}
  end
  local rows = {}
  for k = 1, #orders do
    local o = orders[k]
    rows[k] = {order = o, customer = customers[cidx[o.customer + 1] + 1], product = products[pidx[o.product + 1] + 1]}
  end
  local groups = {}
  local index = {}
  for k = 1, #SEGMENTS * #BRANDS do index[k] = -1 end
  for k = 1, #rows do
    local pair = add_row(groups, index, rows[k])
    groups = pair[1]
    index = pair[2]
  end
  local kept = {}
  for k = 1, #groups do if groups[k].totals.paid > 0 then kept[#kept + 1] = groups[k] end end
  local sold = by_paid(kept)
  print("round " .. round .. ": " .. #rows .. " rows, " .. #sold .. " groups with sales")
  for k = 0, #sold - 1 do
    local g = sold[k + 1]
    local t = g.totals
    if k < 4 or k % 15 == round % 15 then
      print(string.format("  %s orders %d units %d paid %d refunded %d pending %d", g.name, t.orders, t.units, t.paid, t.refunded, t.pending))
    end
  end
end
