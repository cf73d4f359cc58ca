-- Orders joined to customers and products kept in lists where a record's
-- id is its index, then grouped twice: by the customer's region and the
-- product's category together, and by the product alone. An index list
-- made by a fill maps a key to its group's number; a group is a record
-- holding its key, its count, its totals as a record of several fields
-- and the list of its order ids, replaced by a new record made from the
-- old one. Each round orders the groups by net with an insertion sort of
-- the group records and prints the first ones.
local REGIONS = {"north", "south", "east", "west", "central", "islands"}
local CATEGORIES = {"tools", "garden", "kitchen", "toys", "books", "music", "sport", "food"}

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_customers(n, seed)
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    out[#out + 1] = {id = i, name = "cust" .. i, region = seed % 6, tier = math.floor(seed / 6) % 3}
  end
  return out
end

local function make_products(n, seed)
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    out[#out + 1] = {id = i, name = "item" .. i, category = seed % 8, price = 3 + math.floor(seed / 8) % 97}
  end
  return out
end

local function make_orders(n, seed, ncust, nprod)
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    local c = seed % ncust
    seed = next_seed(seed)
    local p = seed % nprod
    out[#out + 1] = {id = i, customer = c, product = p, qty = 1 + math.floor(seed / 11) % 6}
  end
  return out
end

local function no_totals() return {qty = 0, gross = 0, discount = 0, net = 0} end

local function copy(xs)
  local out = {}
  for i = 1, #xs do out[i] = xs[i] end
  return out
end

-- Largest net first; equal nets keep the order they came in.
local function by_net(groups)
  local out = copy(groups)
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

local function report(title, groups, shown)
  local sorted = by_net(groups)
  print(title .. ": " .. #sorted .. " groups")
  for k = 1, math.min(shown, #sorted) do
    local g = sorted[k]
    local t = g.totals
    print(string.format("  %s %d orders, qty %d, gross %d, discount %d, net %d, first %d, last %d",
      g.label, g.count, t.qty, t.gross, t.discount, t.net, g.ids[1], g.ids[#g.ids]))
  end
  local ids, net = 0, 0
  for k = 1, #sorted do
    local g = sorted[k]
    if g.count ~= #g.ids then print("  bad group " .. g.label) end
  end
  for k = 1, #sorted do
    ids = ids + #sorted[k].ids
    net = net + sorted[k].totals.net
  end
  print("  ids " .. ids .. " net " .. net)
end

local function grow(g, o, gross, discount)
  local t = g.totals
  local ids = g.ids
  ids[#ids + 1] = o.id
  return {key = g.key, label = g.label, count = g.count + 1,
    totals = {qty = t.qty + o.qty, gross = t.gross + gross, discount = t.discount + discount,
      net = t.net + gross - discount}, ids = ids}
end

local customers = make_customers(3000, 17)
local products = make_products(400, 29)
local seed = 4242
for round = 0, 23 do
  seed = next_seed(seed + round)
  local orders = make_orders(50000, seed, #customers, #products)
  local by_pair, by_item = {}, {}
  for i = 1, #REGIONS * #CATEGORIES do by_pair[i] = -1 end
  for i = 1, #products do by_item[i] = -1 end
  local pairs, items = {}, {}
  for i = 1, #orders do
    local o = orders[i]
    local c = customers[o.customer + 1]
    local p = products[o.product + 1]
    local gross = p.price * o.qty
    local discount = o.qty >= 5 and math.floor(gross / 10) or 0
    local key = c.region * #CATEGORIES + p.category
    local at = by_pair[key + 1]
    if at < 0 then
      at = #pairs
      by_pair[key + 1] = at
      pairs[#pairs + 1] = {key = key, label = REGIONS[c.region + 1] .. "/" .. CATEGORIES[p.category + 1], count = 0, totals = no_totals(), ids = {}}
    end
    pairs[at + 1] = grow(pairs[at + 1], o, gross, discount)
    at = by_item[p.id + 1]
    if at < 0 then
      at = #items
      by_item[p.id + 1] = at
      items[#items + 1] = {key = p.id, label = p.name, count = 0, totals = no_totals(), ids = {}}
    end
    items[at + 1] = grow(items[at + 1], o, gross, discount)
  end
  print("round " .. round)
  report("by region and category", pairs, 4)
  report("by product", items, 3)
end
