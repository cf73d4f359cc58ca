-- Sales rows the way a script would build them: a generator object passed
-- along, rows joined by a helper, group records found by their text key
-- and rebuilt by a helper, report lines built with .. and tostring.

local REGIONS = { "north", "south", "east", "west", "centre", "coast", "hills" }
local CATEGORIES = { "books", "games", "tools", "garden", "toys", "food", "music", "sport", "office", "pets" }

local function draw(rng, n)
  local nxt = { state = (rng.state * 16807) % 2147483647 }
  return { rng = nxt, value = nxt.state % n }
end

local function make_customers(count, rng)
  local customers = {}
  for i = 0, count - 1 do
    local d = draw(rng, #REGIONS)
    local t = draw(d.rng, 3)
    rng = t.rng
    customers[#customers + 1] = { id = i, name = "customer-" .. tostring(i), region = REGIONS[d.value + 1], tier = t.value }
  end
  return customers
end

local function make_products(count, rng)
  local products = {}
  for i = 0, count - 1 do
    local d = draw(rng, #CATEGORIES)
    local p = draw(d.rng, 2000)
    rng = p.rng
    products[#products + 1] = { id = i, name = "product-" .. tostring(i), category = CATEGORIES[d.value + 1], price = 50 + p.value }
  end
  return products
end

local function make_orders(count, n_customers, n_products, rng)
  local orders = {}
  for i = 0, count - 1 do
    local c = draw(rng, n_customers)
    local p = draw(c.rng, n_products)
    local q = draw(p.rng, 5)
    rng = q.rng
    orders[#orders + 1] = { id = i, customer_id = c.value, product_id = p.value, quantity = 1 + q.value }
  end
  return orders
end

local function join_order(order, customers, products)
  local customer = customers[order.customer_id + 1]
  local product = products[order.product_id + 1]
  local key = customer.region .. "/" .. product.category
  return { key = key, customer = customer.name, tier = customer.tier, quantity = order.quantity, amount = order.quantity * product.price }
end

local function find_group(groups, key)
  for i = 1, #groups do
    if groups[i].key == key then return i end
  end
  return -1
end

local function add_row(group, row)
  return { key = group.key, count = group.count + 1, units = group.units + row.quantity, total = group.total + row.amount, last_customer = row.customer }
end

local function group_rows(rows)
  local groups = {}
  for i = 1, #rows do
    local row = rows[i]
    local at = find_group(groups, row.key)
    if at == -1 then
      groups[#groups + 1] = { key = row.key, count = 1, units = row.quantity, total = row.amount, last_customer = row.customer }
    else
      groups[at] = add_row(groups[at], row)
    end
  end
  return groups
end

local function money(cents) return string.format("%.2f", cents / 100) end

local function report_lines(title, groups)
  local lines = { title .. " (" .. tostring(#groups) .. " groups)" }
  local total = 0
  for i = 1, #groups do
    local g = groups[i]
    total = total + g.total
    if (i - 1) % 7 == 0 then
      lines[#lines + 1] = "  " .. g.key .. ": " .. tostring(g.count) .. " orders, " .. tostring(g.units) .. " units, " .. money(g.total) .. ", avg " .. money(g.total / g.count) .. ", last " .. g.last_customer
    end
  end
  lines[#lines + 1] = "  total " .. money(total)
  return lines
end

local customers = make_customers(3000, { state = 17 })
local products = make_products(800, { state = 23 })
local orders = make_orders(300000, #customers, #products, { state = 29 })
local rows = {}
for i = 1, #orders do rows[i] = join_order(orders[i], customers, products) end
local out = {}
for tier = 0, 2 do
  local picked = {}
  for i = 1, #rows do
    if rows[i].tier >= tier then picked[#picked + 1] = rows[i] end
  end
  for _, line in ipairs(report_lines("tier " .. tostring(tier) .. "+", group_rows(picked))) do out[#out + 1] = line end
end
print(table.concat(out, "\n"))
