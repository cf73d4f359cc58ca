-- Orders joined to customers and products through index lists, grouped by
-- texts made of the customer's region and the product's line and by the
-- line alone, in walks over group records that put back the record a
-- helper makes; the order's id reaches the members list through a helper
-- of its own, and the helper's answer is bound to a name before it goes
-- back. Each customer's record, in a list beside the customers, is
-- replaced by a helper as well. Each round prints its groups by total and
-- the customers who spent most.
local function fmt(x) return string.format("%d", x) end
local function nxt(s) return (s * 16807) % 2147483647 end

local function make_customers(n, seed)
  local regions = {"north", "south", "east", "west", "coast", "hills", "lakes", "plain"}
  local out, id = {}, 500
  for i = 1, n do
    seed = nxt(seed)
    id = id + 1 + seed % 3
    out[i] = {id = id, name = "c" .. fmt(id), region = regions[math.floor(seed / 8) % 8 + 1]}
  end
  return out
end

local function make_products(n, seed)
  local lines = {"garden", "kitchen", "office", "toys", "tools", "bath", "books", "sport", "music", "pets"}
  local out, id = {}, 10
  for i = 1, n do
    seed = nxt(seed)
    id = id + 1 + seed % 2
    out[i] = {id = id, line = lines[math.floor(seed / 16) % 10 + 1], price = 40 + seed % 960}
  end
  return out
end

-- -1 for each id no record has, then the record's position; idx[id + 1]
-- is the id's.
local function index_of(records)
  local idx = {}
  for i = 1, #records do
    local id = records[i].id
    while #idx < id do idx[#idx + 1] = -1 end
    idx[#idx + 1] = i - 1
  end
  return idx
end

local function add_member(ms, oid)
  ms[#ms + 1] = oid
  return ms
end

local function grow(g, amount, oid)
  return {key = g.key, count = g.count + 1, total = g.total + amount, members = add_member(g.members, oid)}
end

local function bump(g, amount, oid)
  local m = g.members
  m[#m + 1] = oid
  return {key = g.key, count = g.count + 1, total = g.total + amount, members = m}
end

local function add_grown(groups, key, amount, oid)
  for i = 1, #groups do
    local g = groups[i]
    if g.key == key then
      local ng = grow(g, amount, oid)
      groups[i] = ng
      return groups
    end
  end
  groups[#groups + 1] = {key = key, count = 1, total = amount, members = {oid}}
  return groups
end

local function add_bumped(groups, key, amount, oid)
  for i = 1, #groups do
    local g = groups[i]
    if g.key == key then
      groups[i] = bump(g, amount, oid)
      return groups
    end
  end
  groups[#groups + 1] = {key = key, count = 1, total = amount, members = {oid}}
  return groups
end

local function with_order(s, amount)
  return {id = s.id, orders = s.orders + 1, spent = s.spent + amount, top = math.max(s.top, amount)}
end

local function fresh_stats(customers)
  local out = {}
  for i = 1, #customers do out[i] = {id = customers[i].id, orders = 0, spent = 0, top = 0} end
  return out
end

-- Insertion sort of positions (0 up), largest first, earlier positions
-- first on ties.
local function order_by(values)
  local order = {}
  for i = 0, #values - 1 do
    order[i + 1] = i
    local pos = i
    while pos > 0 and values[order[pos] + 1] < values[i + 1] do
      order[pos + 1] = order[pos]
      pos = pos - 1
    end
    order[pos + 1] = i
  end
  return order
end

local function report(title, groups)
  local totals = {}
  for i = 1, #groups do totals[i] = groups[i].total end
  local order = order_by(totals)
  print(title .. " " .. fmt(#groups) .. " groups")
  for k = 0, #order - 1 do
    if k < 4 or k == #order - 1 then
      local g = groups[order[k + 1] + 1]
      local m = g.members
      print("  " .. g.key .. ": " .. fmt(g.count) .. " orders, total " .. fmt(g.total) .. ", first " .. fmt(m[1]) .. ", last " .. fmt(m[#m]))
    end
  end
end

local customers = make_customers(600, 23)
local products = make_products(100, 57)
local cidx = index_of(customers)
local pidx = index_of(products)
local seed = 4242
for round = 0, 3 do
  local by_pair, by_line = {}, {}
  local stats = fresh_stats(customers)
  local lost = 0
  local n = 0
  while n < 250000 do
    seed = nxt(seed)
    local cid = 500 + seed % (#cidx - 490)
    seed = nxt(seed)
    local pid = 10 + seed % (#pidx - 5)
    seed = nxt(seed)
    local qty = 1 + seed % 4
    local oid = round * 1000000 + n
    local ci = cid < #cidx and cidx[cid + 1] or -1
    local pi = pid < #pidx and pidx[pid + 1] or -1
    if ci < 0 or pi < 0 then
      lost = lost + 1
    else
      local c = customers[ci + 1]
      local p = products[pi + 1]
      local amount = p.price * qty
      by_pair = add_grown(by_pair, c.region .. ":" .. p.line, amount, oid)
      by_line = add_bumped(by_line, p.line, amount, oid)
      stats[ci + 1] = with_order(stats[ci + 1], amount)
    end
    n = n + 1
  end
  print("round " .. fmt(round) .. " orders " .. fmt(n) .. " lost " .. fmt(lost))
  report("by region and line", by_pair)
  report("by line", by_line)
  local spent = {}
  for i = 1, #stats do spent[i] = stats[i].spent end
  local order = order_by(spent)
  for k = 0, 2 do
    local s = stats[order[k + 1] + 1]
    print("  customer " .. fmt(s.id) .. ": " .. fmt(s.orders) .. " orders, spent " .. fmt(s.spent) .. ", top " .. fmt(s.top))
  end
end
