-- Orders joined to customers and products through index lists (the item
-- at an id holds the record's position, -1 for none), then grouped by a
-- walk over group records in three ways a newcomer writes: the walk a
-- helper of its own that answers the group's position, the new record put
-- back in the round's own loop; a helper handed the list, the position and
-- the old record that puts the new one back itself; and groups whose
-- members are the order records themselves. Each round prints the groups
-- by total (a selection sort of positions) and a check over the members.
local function nxt(s) return (s * 16807) % 2147483647 end

local function make_customers(n, seed)
  local regions = {"north", "south", "east", "west", "inland", "islands"}
  local out, id = {}, 100
  for i = 1, n do
    seed = nxt(seed)
    id = id + ((seed % 8 == 0) and 2 or 1)
    out[i] = {id = id, name = "cust" .. id, region = regions[math.floor(seed / 3) % 6 + 1]}
  end
  return out
end

local function make_products(n, seed)
  local lines = {"audio", "video", "games", "phones", "cables"}
  local out, id = {}, 1
  for i = 1, n do
    seed = nxt(seed)
    id = id + ((seed % 9 == 0) and 2 or 1)
    out[i] = {id = id, line = lines[math.floor(seed / 2) % 5 + 1], price = 20 + seed % 480}
  end
  return out
end

local function index_of(records)
  local idx = {}
  for i = 1, #records do
    local id = records[i].id
    while #idx < id do idx[#idx + 1] = -1 end
    idx[#idx + 1] = i - 1
  end
  return idx
end

local function find_group(groups, key)
  for i = 1, #groups do if groups[i].key == key then return i end end
  return -1
end

local function put(groups, i, g, amount, member)
  local ms = g.members
  ms[#ms + 1] = member
  groups[i] = {key = g.key, count = g.count + 1, total = g.total + amount, members = ms}
  return groups
end

local function add_to(groups, key, amount, member)
  for i = 1, #groups do
    local g = groups[i]
    if g.key == key then return put(groups, i, g, amount, member) end
  end
  groups[#groups + 1] = {key = key, count = 1, total = amount, members = {member}}
  return groups
end

local function order_by_total(groups)
  local order = {}
  for i = 1, #groups do order[i] = i end
  for i = 1, #order do
    local best = i
    for j = i + 1, #order do
      if groups[order[j]].total > groups[order[best]].total then best = j end
    end
    order[i], order[best] = order[best], order[i]
  end
  return order
end

local function show(title, groups)
  local order = order_by_total(groups)
  print(title .. ": " .. #groups .. " groups")
  for k = 1, 3 do
    local g = groups[order[k]]
    print(string.format("  %s %d %.2f", g.key, g.count, g.total / 100))
  end
end

local customers = make_customers(500, 31)
local products = make_products(120, 37)
local cidx = index_of(customers)
local pidx = index_of(products)
local seed = 99
for round = 0, 3 do
  local by_region, by_line, by_cust = {}, {}, {}
  local missing = 0
  for n = 0, 59999 do
    seed = nxt(seed)
    local o = {id = n, cust = 100 + seed % (#cidx - 95), prod = 1 + math.floor(seed / 7) % (#pidx + 3), qty = 1 + seed % 3}
    local ci = cidx[o.cust + 1]
    local pi = pidx[o.prod + 1]
    if ci == nil or pi == nil or ci < 0 or pi < 0 then
      missing = missing + 1
    else
      local c = customers[ci + 1]
      local p = products[pi + 1]
      local amount = o.qty * p.price
      local gi = find_group(by_region, c.region)
      if gi < 0 then
        by_region[#by_region + 1] = {key = c.region, count = 1, total = amount, members = {o.id}}
      else
        local g = by_region[gi]
        local ms = g.members
        ms[#ms + 1] = o.id
        by_region[gi] = {key = g.key, count = g.count + 1, total = g.total + amount, members = ms}
      end
      by_line = add_to(by_line, p.line, amount, o.id)
      by_cust = add_to(by_cust, c.name, amount, o)
    end
  end
  print("round " .. round .. " missing " .. missing)
  show("by region", by_region)
  show("by line", by_line)
  show("by customer", by_cust)
  local check = 0
  for k = 1, #by_cust do
    local ms = by_cust[k].members
    check = check + ms[1].qty + ms[#ms].id % 100
  end
  print("  check " .. check)
end
