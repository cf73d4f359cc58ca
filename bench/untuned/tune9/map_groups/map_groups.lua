-- Orders mapped to joined rows with list_map (the customer and the product
-- found by list_find on their ids), then grouped by a helper that takes the
-- key as a closure: the groups are records holding their rows, found by a
-- walk and put back with the row pushed in the helper's own loop. Each
-- group's totals come from list_map and a fold; the groups are ordered by
-- picking the largest left, by hand.
local function next_seed(s) return (s * 16807) % 2147483647 end

local function map(xs, f)
  local out = {}
  for i = 1, #xs do out[i] = f(xs[i]) end
  return out
end

local function filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end

local function find(xs, f)
  for i = 1, #xs do if f(xs[i]) then return xs[i] end end
  return nil
end

local function make_customers(n, seed)
  local cities = {"Lyon", "Graz", "Porto", "Turku", "Brno", "Gent", "Split", "Lund"}
  local segments = {"retail", "trade", "online"}
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    out[#out + 1] = {id = 500 + i * 2, name = "c" .. (500 + i * 2), city = cities[seed % 8 + 1], segment = segments[math.floor(seed / 8) % 3 + 1]}
  end
  return out
end

local function make_products(n, seed)
  local families = {"paint", "paper", "glue", "brush", "ink", "tape"}
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    out[#out + 1] = {id = 70 + i, title = "p" .. (70 + i), family = families[seed % 6 + 1], price = 2 + seed % 40}
  end
  return out
end

local function make_orders(n, seed, ncust, nprod)
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    local c = 500 + 2 * (seed % ncust)
    seed = next_seed(seed)
    local p = 70 + seed % nprod
    out[#out + 1] = {id = i, customer = c, product = p, qty = 1 + seed % 5, day = math.floor(seed / 5) % 28}
  end
  return out
end

local function join_order(o, customers, products)
  local c = find(customers, function(c) return c.id == o.customer end)
  local p = find(products, function(p) return p.id == o.product end)
  return {order = o.id, customer = c.name, city = c.city, segment = c.segment, family = p.family, day = o.day, amount = o.qty * p.price}
end

local function find_key(groups, key)
  for i = 1, #groups do
    if groups[i].key == key then return i end
  end
  return -1
end

local function group_by(rows, key_of)
  local groups = {}
  for i = 1, #rows do
    local r = rows[i]
    local key = key_of(r)
    local at = find_key(groups, key)
    if at < 0 then
      groups[#groups + 1] = {key = key, rows = {r}}
    else
      local g = groups[at]
      g.rows[#g.rows + 1] = r
    end
  end
  return groups
end

local function total_of(xs)
  local s = 0
  for k = 1, #xs do s = s + xs[k] end
  return s
end

local function list_max(xs, d)
  if #xs == 0 then return d end
  local m = xs[1]
  for k = 2, #xs do if xs[k] > m then m = xs[k] end end
  return m
end

local function summarise(g)
  local amounts = map(g.rows, function(r) return r.amount end)
  return {key = g.key, count = #g.rows, total = total_of(amounts), largest = list_max(amounts, 0)}
end

local function largest_first(sums)
  local left = sums
  local out = {}
  while #left > 0 do
    local best = 1
    for j = 2, #left do
      if left[j].total > left[best].total then best = j end
    end
    out[#out + 1] = left[best]
    local rest = {}
    for k = 1, #left do if k ~= best then rest[#rest + 1] = left[k] end end
    left = rest
  end
  return out
end

local function report(title, groups, shown)
  local sums = largest_first(map(groups, summarise))
  print(title .. ": " .. #sums .. " groups")
  for k = 1, math.min(shown, #sums) do
    local s = sums[k]
    print("  " .. s.key .. " " .. s.count .. " " .. s.total .. " largest " .. s.largest)
  end
end

local customers = make_customers(120, 11)
local products = make_products(48, 23)
for week = 0, 7 do
  local orders = make_orders(30000, 7 + week * 13, #customers, #products)
  local rows = map(orders, function(o) return join_order(o, customers, products) end)
  print("week " .. week .. ": " .. #rows .. " rows")
  report("by city", group_by(rows, function(r) return r.city end), 3)
  report("by family and segment", group_by(rows, function(r) return r.family .. "-" .. r.segment end), 4)
  report("by customer", group_by(rows, function(r) return r.customer end), 3)
  local late = filter(rows, function(r) return r.day >= 21 end)
  report("late by city", group_by(late, function(r) return r.city end), 2)
end
