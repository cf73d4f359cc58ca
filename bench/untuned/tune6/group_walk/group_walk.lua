-- Orders joined to customers and products through index lists built with
-- pushes (the list at an id holds the record's position, -1 for none),
-- then grouped twice: by a text key, the customer's region and the
-- product's line, and by a number, the product's id. A group is a record
-- with its key, count, total and a list of its members' order ids; a walk
-- over the group records finds the one whose key matches, and a new
-- record with the member pushed onto the old list is put back in its
-- place. Each round prints its groups sorted by total.
local function fmt(x) return string.format("%d", x) end
local function nxt(s) return (s * 16807) % 2147483647 end

local function make_customers(n, seed)
  local regions = {"north", "south", "east", "west", "coast", "hills", "lakes", "plain", "delta", "cape"}
  local out, id = {}, 1000
  for i = 1, n do
    seed = nxt(seed)
    id = id + 1 + seed % 2
    out[i] = {id = id, name = "cust" .. fmt(id), region = regions[math.floor(seed / 8) % 10 + 1]}
  end
  return out
end

local function make_products(n, seed)
  local lines = {"garden", "kitchen", "office", "toys", "tools", "bath", "books", "sport"}
  local out, id = {}, 20
  for i = 1, n do
    seed = nxt(seed)
    id = id + 1 + seed % 2
    out[i] = {id = id, line = lines[math.floor(seed / 16) % 8 + 1], price = 50 + seed % 1950}
  end
  return out
end

-- Ids rise through the records, so the index grows by pushes: -1 for each
-- id no record has, then the record's position. idx[id + 1] is the id's.
local function index_of(records)
  local idx = {}
  for i = 1, #records do
    local id = records[i].id
    while #idx < id do idx[#idx + 1] = -1 end
    idx[#idx + 1] = i - 1
  end
  return idx
end

local function add_order(groups, key, amount, oid)
  for i = 1, #groups do
    local g = groups[i]
    if g.key == key then
      local m = g.members
      m[#m + 1] = oid
      groups[i] = {key = g.key, count = g.count + 1, total = g.total + amount, members = m}
      return groups
    end
  end
  groups[#groups + 1] = {key = key, count = 1, total = amount, members = {oid}}
  return groups
end

-- Selection sort, largest total first, the first found kept on ties.
local function by_total(groups)
  local out = {}
  for i = 1, #groups do out[i] = groups[i] end
  for i = 1, #out do
    local best = i
    for j = i + 1, #out do
      if out[j].total > out[best].total then best = j end
    end
    if best ~= i then out[i], out[best] = out[best], out[i] end
  end
  return out
end

local function report(title, groups)
  local sorted = by_total(groups)
  print(title .. " " .. fmt(#sorted) .. " groups")
  for k = 0, #sorted - 1 do
    local g = sorted[k + 1]
    if k < 5 or k == #sorted - 1 then
      local m = g.members
      local key = type(g.key) == "number" and fmt(g.key) or g.key
      print("  " .. key .. ": " .. fmt(g.count) .. " orders, total " .. fmt(g.total) .. ", first " .. fmt(m[1]) .. ", last " .. fmt(m[#m]))
    end
  end
end

local customers = make_customers(800, 17)
local products = make_products(120, 41)
local cidx = index_of(customers)
local pidx = index_of(products)
local seed = 99
for round = 0, 4 do
  local by_key, by_product = {}, {}
  local lost = 0
  local n = 0
  while n < 250000 do
    seed = nxt(seed)
    local cid = 1000 + seed % (#cidx - 980)
    seed = nxt(seed)
    local pid = 20 + seed % (#pidx - 10)
    seed = nxt(seed)
    local o = {id = round * 1000000 + n, customer = cid, product = pid, qty = 1 + seed % 5}
    local ci = o.customer < #cidx and cidx[o.customer + 1] or -1
    local pi = o.product < #pidx and pidx[o.product + 1] or -1
    if ci < 0 or pi < 0 then
      lost = lost + 1
    else
      local c = customers[ci + 1]
      local p = products[pi + 1]
      local amount = p.price * o.qty
      by_key = add_order(by_key, c.region .. "/" .. p.line, amount, o.id)
      by_product = add_order(by_product, p.id, amount, o.id)
    end
    n = n + 1
  end
  print("round " .. fmt(round) .. " orders " .. fmt(n) .. " lost " .. fmt(lost))
  report("by region and line", by_key)
  report("by product", by_product)
end
