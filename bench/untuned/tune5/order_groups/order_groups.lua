-- A shop's day books: customers and products with an id -> position
-- index, orders joined to both, takings grouped by region, by line and by both.
local function fmt(x) return string.format("%d", x) end
local function real(x) return string.format("%.6f", x) end
local function nxt(s) return (s * 16807) % 2147483647 end

local function make_index(size)
  local idx = {}
  for i = 0, size - 1 do idx[i] = -1 end
  return idx
end

local function tally(groups, key, units, money)
  for i = 1, #groups do
    local g = groups[i]
    if g.key == key then
      groups[i] = {key = g.key, n = g.n + 1, units = g.units + units, takings = g.takings + money}
      return groups
    end
  end
  groups[#groups + 1] = {key = key, n = 1, units = units, takings = money}
  return groups
end

local function report(title, groups)
  local total, best = 0, 1
  for i = 1, #groups do
    local g = groups[i]
    total = total + g.takings
    if g.takings > groups[best].takings then best = i end
  end
  print(title .. ": " .. fmt(#groups) .. " groups, takings " .. fmt(total) .. ", best " .. groups[best].key)
  for i = 1, #groups do
    local g = groups[i]
    local part = g.takings * 100 / total
    print("  " .. g.key .. " orders " .. fmt(g.n) .. " units " .. fmt(g.units) .. " takings " .. fmt(g.takings)
      .. " part " .. real(part))
  end
  return total
end

local regions = {"north", "south", "east", "west", "coast", "hills", "lakes", "plain", "delta", "moor", "fen", "dale"}
local lines = {"tools", "garden", "kitchen", "books", "toys", "paint", "lamps", "rugs", "bikes", "tents"}
local seed = 4242
local customers = {}
local id = 1000
while #customers < 3000 do
  seed = nxt(seed)
  id = id + 1 + seed % 2
  customers[#customers + 1] = {id = id, name = "cust" .. fmt(id), region = regions[math.floor(seed / 16) % 12 + 1]}
end
local products = {}
id = 50
while #products < 400 do
  seed = nxt(seed)
  id = id + 1 + seed % 2
  products[#products + 1] = {id = id, line = lines[math.floor(seed / 8) % 10 + 1], price = 5 + seed % 200}
end
local cust_at = make_index(customers[#customers].id + 1)
for i = 1, #customers do cust_at[customers[i].id] = i end
local prod_at = make_index(products[#products].id + 1)
for i = 1, #products do prod_at[products[i].id] = i end
local grand = 0
for day = 0, 3 do
  local by_region, by_line, by_pair = {}, {}, {}
  local missed = 0
  for k = 1, 400000 do
    seed = nxt(seed)
    local cid = 1000 + seed % (customers[#customers].id - 999)
    seed = nxt(seed)
    local pid = 50 + seed % (products[#products].id - 49)
    local units = 1 + math.floor(seed / 64) % 9
    local ci = cust_at[cid]
    local pi = prod_at[pid]
    if ci < 0 or pi < 0 then
      missed = missed + 1
    else
      local c = customers[ci]
      local p = products[pi]
      local money = units * p.price
      by_region = tally(by_region, c.region, units, money)
      by_line = tally(by_line, p.line, units, money)
      by_pair = tally(by_pair, c.region .. "/" .. p.line, units, money)
    end
  end
  print("day " .. fmt(day) .. ": missed " .. fmt(missed))
  local a = report("regions", by_region)
  local b = report("lines", by_line)
  local c = report("pairs", by_pair)
  grand = grand + a + b + c
end
print("grand total " .. fmt(grand))
