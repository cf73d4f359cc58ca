-- Orders joined to customers and products through index lists built
-- with pushes (the list at an id holds the record's position, -1 for
-- none), and grouped by the customer's name, a text: find_group walks
-- the group records for the key and gives its position, and the caller
-- puts back a new record with the count and total grown and the order
-- pushed onto a members list read out of the old one first. A second
-- grouping, by the product's id, walks the whole list and puts the
-- match back where it lies. Each round prints the groups sorted by
-- total, by an insertion sort of records.
local function fmt(x) return string.format("%d", x) end
local function nxt(s) return (s * 16807) % 2147483647 end

local function make_customers(n, seed)
  local towns = {"Ely", "Wick", "Bude", "Looe", "Rye", "Deal"}
  local out, id = {}, 300
  for i = 1, n do
    seed = nxt(seed)
    id = id + 1 + seed % 2
    out[i] = {id = id, name = "n" .. fmt(seed % 97), town = towns[math.floor(seed / 128) % 6 + 1]}
  end
  return out
end

local function make_products(n, seed)
  local out, id = {}, 7
  for i = 1, n do
    seed = nxt(seed)
    id = id + 1 + seed % 3
    out[i] = {id = id, name = "p" .. fmt(id), price = 20 + seed % 980}
  end
  return out
end

local function index_of(records)
  local idx = {}
  for i = 1, #records do
    while #idx < records[i].id do idx[#idx + 1] = -1 end
    idx[#idx + 1] = i - 1
  end
  return idx
end

local function find_group(groups, key)
  for i = 1, #groups do
    if groups[i].key == key then return i - 1 end
  end
  return -1
end

local function add_by_name(groups, key, amount, oid)
  local at = find_group(groups, key)
  if at < 0 then
    groups[#groups + 1] = {key = key, count = 1, total = amount, members = {oid}}
    return groups
  end
  local g = groups[at + 1]
  local ms = g.members
  ms[#ms + 1] = oid
  groups[at + 1] = {key = g.key, count = g.count + 1, total = g.total + amount, members = ms}
  return groups
end

-- The whole list walked: the match, once found, is put back in its place
-- and the walk goes on to the end.
local function add_by_product(groups, key, amount, oid)
  local hit = false
  for i = 1, #groups do
    local g = groups[i]
    if g.key == key then
      local ms = g.members
      ms[#ms + 1] = oid
      groups[i] = {key = g.key, count = g.count + 1, total = g.total + amount, members = ms}
      hit = true
    end
  end
  if not hit then groups[#groups + 1] = {key = key, count = 1, total = amount, members = {oid}} end
  return groups
end

-- Insertion sort, largest total first; equal totals keep their order.
local function sorted_by_total(groups)
  local out = {}
  for i = 1, #groups do
    local g = groups[i]
    out[#out + 1] = g
    local j = #out
    while j > 1 and out[j - 1].total < g.total do
      out[j] = out[j - 1]
      j = j - 1
    end
    out[j] = g
  end
  return out
end

local function report(title, groups)
  local s = sorted_by_total(groups)
  print(title .. ": " .. fmt(#s) .. " groups")
  for k = 0, #s - 1 do
    if k < 4 or k + 1 == #s then
      local g = s[k + 1]
      local m = g.members
      local key = type(g.key) == "number" and fmt(g.key) or g.key
      print("  " .. fmt(k + 1) .. ". " .. key .. " x" .. fmt(g.count) .. " = " .. fmt(g.total) .. " (" .. fmt(m[1]) .. " .. " .. fmt(m[#m]) .. ")")
    end
  end
end

local customers = make_customers(500, 5)
local products = make_products(90, 8)
local cidx = index_of(customers)
local pidx = index_of(products)
local seed = 4242
for round = 0, 3 do
  local names, prods = {}, {}
  local lost = 0
  local n = 0
  while n < 200000 do
    seed = nxt(seed)
    local cid = 300 + seed % (#cidx - 290)
    seed = nxt(seed)
    local pid = 7 + seed % (#pidx - 5)
    seed = nxt(seed)
    local o = {id = round * 1000000 + n, customer = cid, product = pid, qty = 1 + seed % 9}
    local ci = o.customer < #cidx and cidx[o.customer + 1] or -1
    local pi = o.product < #pidx and pidx[o.product + 1] or -1
    if ci < 0 or pi < 0 then
      lost = lost + 1
    else
      local c = customers[ci + 1]
      local p = products[pi + 1]
      local amount = p.price * o.qty
      names = add_by_name(names, c.name, amount, o.id)
      prods = add_by_product(prods, p.id, amount, o.id)
    end
    n = n + 1
  end
  print("round " .. fmt(round) .. ": " .. fmt(n) .. " orders, " .. fmt(lost) .. " lost")
  report("by customer name", names)
  report("by product", prods)
end
