-- Orders joined to customers and products through index lists (the list
-- at an id holds the record's position, -1 for none), then grouped by a
-- text key, the customer's city and the product's kind: a walk over the
-- group records finds the one whose key matches, and a new record with
-- the count and sum grown is put back in its place. Each round prints its
-- totals and a report line per group.
local function fmt(x) return string.format("%d", x) end
local function nxt(s) return (s * 16807) % 2147483647 end

-- A list of n places, all -1, to be filled with positions.
local function empty_index(n)
  local out = {}
  for i = 1, n do out[i] = -1 end
  return out
end

local function make_customers(n, seed)
  local cities = {"Oslo", "Lima", "Kyiv", "Pune", "Baku", "Cork", "Nice", "Graz", "Bonn", "Riga", "Accra", "Quito", "Hue", "Perth", "Sucre", "Turku"}
  local out, id = {}, 100
  for i = 1, n do
    seed = nxt(seed)
    id = id + 1 + seed % 2
    out[i] = {id = id, name = "c" .. fmt(id), city = cities[math.floor(seed / 8) % 16 + 1]}
  end
  return out
end

local function make_products(n, seed)
  local kinds = {"tool", "food", "book", "game", "lamp", "shoe", "sock", "pen", "cup", "rug", "kite", "soap"}
  local out, id = {}, 500
  for i = 1, n do
    seed = nxt(seed)
    id = id + 1 + seed % 2
    out[i] = {id = id, kind = kinds[math.floor(seed / 4) % 12 + 1], price = 100 + seed % 2900}
  end
  return out
end

local function index_of(records, size)
  local idx = empty_index(size)
  for i = 1, #records do idx[records[i].id + 1] = i - 1 end
  return idx
end

-- The position of the group keyed `key`, or -1.
local function find_group(groups, key)
  for i = 1, #groups do
    if groups[i].key == key then return i - 1 end
  end
  return -1
end

local function add_to(groups, key, amount)
  local at = find_group(groups, key)
  if at < 0 then
    groups[#groups + 1] = {key = key, count = 1, sum = amount, most = amount}
    return groups
  end
  local g = groups[at + 1]
  local most = amount > g.most and amount or g.most
  groups[at + 1] = {key = g.key, count = g.count + 1, sum = g.sum + amount, most = most}
  return groups
end

local function cents(n)
  local c = n % 100
  return fmt(math.floor((n - c) / 100)) .. "." .. (c < 10 and "0" or "") .. fmt(c)
end

local customers = make_customers(600, 31)
local products = make_products(200, 77)
local cidx = index_of(customers, customers[#customers].id + 1)
local pidx = index_of(products, products[#products].id + 1)
local seed = 2027
for round = 0, 19 do
  local groups = {}
  local lost, grand = 0, 0
  local n = 0
  while n < 100000 do
    seed = nxt(seed)
    local cid = 100 + seed % (#cidx - 90)
    seed = nxt(seed)
    local pid = 500 + seed % (#pidx - 480)
    seed = nxt(seed)
    local o = {id = n, customer = cid, product = pid, qty = 1 + seed % 7}
    local ci = o.customer < #cidx and cidx[o.customer + 1] or -1
    local pi = o.product < #pidx and pidx[o.product + 1] or -1
    if ci < 0 or pi < 0 then
      lost = lost + 1
    else
      local c = customers[ci + 1]
      local p = products[pi + 1]
      local amount = p.price * o.qty
      grand = grand + amount
      groups = add_to(groups, c.city .. "/" .. p.kind, amount)
    end
    n = n + 1
  end
  print("round " .. fmt(round) .. " orders " .. fmt(n) .. " lost " .. fmt(lost) .. " groups " .. fmt(#groups) .. " grand " .. cents(grand))
  local busiest = 0
  for k = 0, #groups - 1 do
    local g = groups[k + 1]
    if g.count > groups[busiest + 1].count then busiest = k end
    if k % 24 == round % 24 then
      print("  " .. g.key .. ": " .. fmt(g.count) .. " orders, " .. cents(g.sum) .. " in all, " ..
        cents(math.floor((g.sum - g.sum % g.count) / g.count)) .. " each, top " .. cents(g.most))
    end
  end
  print("  busiest " .. groups[busiest + 1].key .. " with " .. fmt(groups[busiest + 1].count))
end
