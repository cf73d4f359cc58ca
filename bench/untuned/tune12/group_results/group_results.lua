-- Orders joined to customers and products whose ids are not their
-- positions, through index lists; each order's group looked for by a
-- helper answering a position or nil and a reason, then rebuilt or added.

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_customers(n, seed)
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    local region = seed % 8
    seed = next_seed(seed)
    out[#out + 1] = { id = 1000 + i * 7, name = "cust" .. i, region = region, tier = seed % 4 }
  end
  return out
end

local function make_products(n, seed)
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    local cat = seed % 14
    seed = next_seed(seed)
    out[#out + 1] = { id = 500 + i * 3, name = "prod" .. i, cat = cat, price = 99 + seed % 3900 }
  end
  return out
end

local function make_orders(n, customers, products, seed)
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    local c = customers[seed % #customers + 1]
    seed = next_seed(seed)
    local p = products[seed % #products + 1]
    seed = next_seed(seed)
    out[#out + 1] = { id = i, customer_id = c.id, product_id = p.id, qty = 1 + seed % 6, day = i % 360 }
  end
  return out
end

local function index_by_id(records, top)
  local idx = {}
  for i = 0, top - 1 do idx[i] = -1 end
  for i = 1, #records do idx[records[i].id] = i end
  return idx
end

local function find_group(groups, region, cat)
  for i = 1, #groups do
    local g = groups[i]
    if g.region == region and g.cat == cat then return i end
  end
  return nil, "no group for " .. region .. "/" .. cat
end

local function group_orders(orders, customers, products, cust_idx, prod_idx, min_tier, from_day, to_day)
  local groups = {}
  local missed = 0
  for i = 1, #orders do
    local o = orders[i]
    local c = customers[cust_idx[o.customer_id]]
    local p = products[prod_idx[o.product_id]]
    if c.tier >= min_tier and o.day >= from_day and o.day < to_day then
      local amount = o.qty * p.price
      local at = find_group(groups, c.region, p.cat)
      if at then
        local g = groups[at]
        groups[at] = { region = g.region, cat = g.cat, orders = g.orders + 1, units = g.units + o.qty,
          cents = g.cents + amount, first_day = g.first_day, last_day = o.day }
      else
        groups[#groups + 1] = { region = c.region, cat = p.cat, orders = 1, units = o.qty, cents = amount,
          first_day = o.day, last_day = o.day }
      end
    else
      missed = missed + 1
    end
  end
  return groups, missed
end

local function report(title, groups, missed)
  print(title .. ": " .. #groups .. " groups, " .. missed .. " orders left out")
  local total, units = 0, 0
  for i = 1, #groups do
    local g = groups[i]
    total = total + g.cents
    units = units + g.units
    if (i - 1) % 12 == 0 then
      print(string.format("  %d/%d: %d orders, %d units, %.2f, days %d-%d", g.region, g.cat, g.orders, g.units,
        g.cents / 100, g.first_day, g.last_day))
    end
  end
  print(string.format("  all: %d units, %.2f", units, total / 100))
end

local customers = make_customers(2500, 5)
local products = make_products(700, 9)
local orders = make_orders(250000, customers, products, 21)
local cust_idx = index_by_id(customers, 1000 + #customers * 7)
local prod_idx = index_by_id(products, 500 + #products * 3)
for tier = 0, 3 do
  report("tier " .. tier .. "+", group_orders(orders, customers, products, cust_idx, prod_idx, tier, 0, 360))
  report("tier " .. tier .. "+, days 90-270", group_orders(orders, customers, products, cust_idx, prod_idx, tier, 90, 270))
end
