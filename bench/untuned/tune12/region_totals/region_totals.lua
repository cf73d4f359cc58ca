-- Orders joined to their customers and products through index lists, then
-- grouped by region and category by a walk over the group records.

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_customers(n, seed)
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    local region = seed % 9
    seed = next_seed(seed)
    local tier = seed % 3
    out[#out + 1] = { id = i, name = "c" .. i, region = region, tier = tier }
  end
  return out
end

local function make_products(n, seed)
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    local cat = seed % 12
    seed = next_seed(seed)
    local price = 100 + seed % 4900
    out[#out + 1] = { id = i, name = "p" .. i, cat = cat, price = price }
  end
  return out
end

local function make_orders(n, n_cust, n_prod, seed)
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    local cust = seed % n_cust
    seed = next_seed(seed)
    local prod = seed % n_prod
    seed = next_seed(seed)
    local qty = 1 + seed % 9
    out[#out + 1] = { id = i, cust = cust, prod = prod, qty = qty, day = i % 365 }
  end
  return out
end

local function find_group(groups, region, cat)
  for i = 1, #groups do
    local g = groups[i]
    if g.region == region and g.cat == cat then return i end
  end
  return -1
end

local function group_orders(orders, customers, products, min_tier, max_day)
  local groups = {}
  for i = 1, #orders do
    local o = orders[i]
    local c = customers[o.cust + 1]
    if c.tier >= min_tier and o.day < max_day then
      local p = products[o.prod + 1]
      local amount = o.qty * p.price
      local gi = find_group(groups, c.region, p.cat)
      if gi < 0 then
        groups[#groups + 1] = { region = c.region, cat = p.cat, orders = 1, units = o.qty, cents = amount }
      else
        local g = groups[gi]
        groups[gi] = { region = g.region, cat = g.cat, orders = g.orders + 1, units = g.units + o.qty, cents = g.cents + amount }
      end
    end
  end
  return groups
end

local function report(title, groups)
  print(title .. ": " .. #groups .. " groups")
  local total = 0
  local best = 1
  for i = 1, #groups do
    local g = groups[i]
    total = total + g.cents
    if g.cents > groups[best].cents then best = i end
    if (i - 1) % 10 == 0 then
      print(string.format("  region %d cat %d: %d orders, %d units, %.2f total, %.2f avg",
        g.region, g.cat, g.orders, g.units, g.cents / 100, g.cents / g.orders / 100))
    end
  end
  local b = groups[best]
  print(string.format("  best region %d cat %d with %.2f; all %.2f", b.region, b.cat, b.cents / 100, total / 100))
end

local customers = make_customers(2000, 7)
local products = make_products(500, 11)
local orders = make_orders(300000, #customers, #products, 13)
for tier = 0, 2 do
  report("tier " .. tier .. " and up", group_orders(orders, customers, products, tier, 365))
  report("tier " .. tier .. " and up, first half", group_orders(orders, customers, products, tier, 182))
end
