-- A join of orders with the customer and product tables, then a group-by
-- of the joined rows on region and category, with totals, the orders
-- whose customer is unknown, and the customers who spent most.

local DAYS = 50
local REGIONS = { "north", "south", "east", "west", "centre" }
local CATEGORIES = { "books", "garden", "kitchen", "toys", "tools", "music", "sport", "office" }

local function next_seed(s) return (s * 16807) % 2147483647 end

local function money(cents)
  return string.format("%d.%02d", math.floor(cents / 100), cents % 100)
end

local seed = 99
local customers = {}
for k = 0, 899 do
  seed = next_seed(seed)
  customers[#customers + 1] = { id = 10000 + k * 50 + seed % 50, name = "cust" .. string.format("%d", k), region = REGIONS[seed % 5 + 1] }
end
local products = {}
for k = 0, 149 do
  seed = next_seed(seed)
  products[#products + 1] = { code = 500 + k * 3, category = CATEGORIES[seed % 8 + 1], price = 199 + seed % 9800 }
end
local customer_by_id, product_by_code = {}, {}
for row, c in ipairs(customers) do customer_by_id[c.id] = row end
for _, p in ipairs(products) do product_by_code[p.code] = p end
local groups, group_of = {}, {}
local spent = {}
for row = 1, #customers do spent[row] = 0 end
local unknown, lost = 0, 0
local total_orders = 0
-- Each day's orders are made, joined and grouped, then dropped.
for day = 0, DAYS - 1 do
  local orders = {}
  for k = 0, 59999 do
    seed = next_seed(seed)
    -- One order in thirty names a customer id that is not in the table.
    local cid
    if seed % 30 == 0 then cid = 10000 + seed % (900 * 50) else cid = customers[seed % 900 + 1].id end
    seed = next_seed(seed)
    local pick = seed % 150
    orders[#orders + 1] = { number = k + 1, customer = cid, product = 500 + pick * 3, qty = 1 + seed % 7 }
  end
  for _, o in ipairs(orders) do
    local crow = customer_by_id[o.customer]
    local p = product_by_code[o.product]
    local value = p.price * o.qty
    if not crow then
      unknown = unknown + 1
      lost = lost + value
    else
      local c = customers[crow]
      local key = c.region .. "|" .. p.category
      local g = group_of[key]
      if not g then
        g = { region = c.region, category = p.category, orders = 0, qty = 0, revenue = 0 }
        group_of[key] = g
        groups[#groups + 1] = g
      end
      g.orders = g.orders + 1
      g.qty = g.qty + o.qty
      g.revenue = g.revenue + value
      spent[crow] = spent[crow] + value
    end
  end
  total_orders = total_orders + #orders
  if day % 10 == 9 then
    print(string.format("day %d: groups %d unknown so far %d", day + 1, #groups, unknown))
  end
end
print(string.format("orders %d joined %d unknown customer %d (%s)", total_orders, total_orders - unknown, unknown, money(lost)))
for _, g in ipairs(groups) do
  print(string.format("%s %s: %d orders, %d items, %s", g.region, g.category, g.orders, g.qty, money(g.revenue)))
end
for _, region in ipairs(REGIONS) do
  local sum = 0
  for _, g in ipairs(groups) do if g.region == region then sum = sum + g.revenue end end
  local buyers = 0
  for r, c in ipairs(customers) do if c.region == region and spent[r] > 0 then buyers = buyers + 1 end end
  print(string.format("%s: %d buyers, %s", region, buyers, money(sum)))
end
local taken = {}
for k = 1, 5 do
  local best = nil
  for r = 1, #spent do
    if not taken[r] and (best == nil or spent[r] > spent[best]) then best = r end
  end
  taken[best] = true
  local c = customers[best]
  print(string.format("top %d: %s %d %s %s", k, c.name, c.id, c.region, money(spent[best])))
end
