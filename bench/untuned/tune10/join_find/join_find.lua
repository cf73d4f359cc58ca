-- Orders joined to customers and products through index lists (the item
-- at an id holds the record's position, -1 where there is none), then
-- grouped by a text key, the customer's city and the product's category: a
-- helper walks the group records and returns the one whose key matches. A
-- group holds its key, its totals as a record of several fields and the
-- orders themselves; it is put back as a new record made from the old one.
-- Each round orders the groups by net with an insertion sort and prints
-- them padded into columns.
local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_customers(n, seed)
  local cities = {"Oslo", "Lima", "Kyiv", "Pune", "Baku", "Cork", "Nice", "Graz", "Bonn", "Riga"}
  local out, id = {}, 500
  for i = 1, n do
    seed = next_seed(seed)
    id = id + 1 + math.floor(seed % 10 / 9)
    out[#out + 1] = {id = id, name = "c" .. id, city = cities[math.floor(seed / 3) % #cities + 1]}
  end
  return out
end

local function make_products(n, seed)
  local categories = {"tools", "garden", "kitchen", "toys", "books", "music"}
  local out, id = {}, 9000
  for i = 1, n do
    seed = next_seed(seed)
    id = id + 1 + math.floor(seed % 8 / 7)
    out[#out + 1] = {id = id, name = "p" .. id, category = categories[math.floor(seed / 2) % #categories + 1],
      price = 2 + math.floor(seed / 12) % 150}
  end
  return out
end

-- Positions are kept 0-based at index id + 1.
local function index_by_id(records)
  local top = records[#records].id + 1
  local idx = {}
  for i = 1, top do idx[i] = -1 end
  for i = 1, #records do idx[records[i].id + 1] = i - 1 end
  return idx
end

local function find_group(groups, key)
  for i = 1, #groups do
    if groups[i].key == key then return i end
  end
  return -1
end

local function pad(s, width)
  while #s < width do s = s .. " " end
  return s
end

local function lpad(n, width)
  local out = tostring(n)
  while #out < width do out = " " .. out end
  return out
end

local function by_net(groups)
  local out = {}
  for i = 1, #groups do out[i] = groups[i] end
  for i = 2, #out do
    local g = out[i]
    local j = i
    while j > 1 and out[j - 1].totals.net < g.totals.net do
      out[j] = out[j - 1]
      j = j - 1
    end
    out[j] = g
  end
  return out
end

local customers = make_customers(1500, 11)
local products = make_products(300, 23)
local cidx = index_by_id(customers)
local pidx = index_by_id(products)
local seed = 99
for round = 0, 39 do
  local groups = {}
  local missed = 0
  local n = 0
  while n < 40000 do
    seed = next_seed(seed)
    local cid = 500 + seed % (#cidx - 480)
    seed = next_seed(seed)
    local pid = 9000 + seed % (#pidx - 8990)
    local o = {id = n, customer = cid, product = pid, qty = 1 + math.floor(seed / 5) % 9}
    local ci = o.customer < #cidx and cidx[o.customer + 1] or -1
    local pi = o.product < #pidx and pidx[o.product + 1] or -1
    if ci < 0 or pi < 0 then
      missed = missed + 1
    else
      local c = customers[ci + 1]
      local p = products[pi + 1]
      local gross = p.price * o.qty
      local net = gross - math.floor(gross * (c.id % 7) / 100)
      local key = c.city .. "|" .. p.category
      local at = find_group(groups, key)
      if at < 0 then
        groups[#groups + 1] = {key = key, totals = {count = 0, qty = 0, gross = 0, net = 0, largest = 0}, orders = {}}
        at = #groups
      end
      local g = groups[at]
      local t = g.totals
      local largest = gross > t.largest and gross or t.largest
      local orders = g.orders
      orders[#orders + 1] = o
      groups[at] = {key = g.key, totals = {count = t.count + 1, qty = t.qty + o.qty, gross = t.gross + gross,
        net = t.net + net, largest = largest}, orders = orders}
    end
    n = n + 1
  end
  print("round " .. round .. ": " .. n .. " orders, " .. missed .. " missed, " .. #groups .. " groups")
  local sorted = by_net(groups)
  for k = 1, #sorted do
    local g = sorted[k]
    local t = g.totals
    if k <= 5 or k == #sorted then
      local first = g.orders[1]
      print("  " .. pad(g.key, 16) .. lpad(t.count, 6) .. lpad(t.qty, 7) .. lpad(t.gross, 9) .. lpad(t.net, 9) ..
        lpad(t.largest, 6) .. "  first order " .. first.id .. " by " .. customers[cidx[first.customer + 1] + 1].name)
    end
  end
end
