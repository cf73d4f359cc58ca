-- A tiny database: a table of orders and one of customers, an index by
-- customer, one by product and one sorted by price, and a stream of text
-- queries (counts, sums, maxima, updates and deletes) run against them.

local ORDERS = 100000
local CUSTOMERS = 2000
local PRODUCTS = 300
local QUERIES = 50000
local CITIES = { "Lisbon", "Oslo", "Quito", "Hanoi", "Perth", "Cairo", "Lima", "Turin" }
local SYLLABLES = { "ka", "lo", "mi", "ne", "ru", "sa", "to", "vi", "be", "du" }

local seed = 1
local function rnd(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local function make_name()
  local a = SYLLABLES[rnd(10) + 1]
  local b = SYLLABLES[rnd(10) + 1]
  local c = SYLLABLES[rnd(10) + 1]
  local name = a .. b .. c
  return name:sub(1, 1):upper() .. name:sub(2)
end

local function split(s)
  local w = {}
  for part in s:gmatch("[^ ]+") do w[#w + 1] = part end
  return w
end

seed = 777
local customers = {}
for i = 0, CUSTOMERS - 1 do
  local name = make_name()
  customers[i] = { id = i, name = name, city = rnd(#CITIES) }
end
local orders = {}
for i = 0, ORDERS - 1 do
  local cust = rnd(CUSTOMERS)
  local product = rnd(PRODUCTS)
  local qty = rnd(10) + 1
  local price = rnd(9900) + 100
  orders[i] = { id = i, cust = cust, product = product, qty = qty, price = price, day = rnd(360), alive = true }
end

local by_cust, by_product = {}, {}
for i = 0, ORDERS - 1 do
  local o = orders[i]
  local l = by_cust[o.cust]
  if not l then l = {}; by_cust[o.cust] = l end
  l[#l + 1] = i
  l = by_product[o.product]
  if not l then l = {}; by_product[o.product] = l end
  l[#l + 1] = i
end

local by_price = {}
for i = 0, ORDERS - 1 do by_price[i + 1] = i end
table.sort(by_price, function(a, b)
  local pa, pb = orders[a].price, orders[b].price
  if pa ~= pb then return pa < pb end
  return a < b
end)

local function first_at_least(lo)
  local a, b = 1, #by_price + 1
  while a < b do
    local mid = math.floor((a + b) / 2)
    if orders[by_price[mid]].price < lo then a = mid + 1 else b = mid end
  end
  return a
end

local function make_query()
  local r = rnd(100)
  if r < 25 then return "count cust = " .. rnd(CUSTOMERS) end
  if r < 45 then return "sum qty where cust = " .. rnd(CUSTOMERS) end
  if r < 60 then
    local lo = rnd(9900) + 100
    return "sum total where price between " .. lo .. " and " .. (lo + rnd(40))
  end
  if r < 75 then
    local lo = rnd(360)
    local p = rnd(PRODUCTS)
    return "count product = " .. p .. " and day between " .. lo .. " and " .. (lo + rnd(60))
  end
  if r < 85 then return "max price where cust = " .. rnd(CUSTOMERS) end
  if r < 95 then
    local qty = rnd(9) + 1
    return "update qty = " .. qty .. " where id = " .. rnd(ORDERS)
  end
  return "delete where id = " .. rnd(ORDERS)
end

local function by_customer(cust, what)
  local result = 0
  for _, id in ipairs(by_cust[cust] or {}) do
    local o = orders[id]
    if o.alive then
      if what == "count" then result = result + 1
      elseif what == "qty" then result = result + o.qty
      elseif what == "max" then result = math.max(result, o.price) end
    end
  end
  return result
end

local function total_in_price(lo, hi)
  local total = 0
  for i = first_at_least(lo), #by_price do
    local o = orders[by_price[i]]
    if o.price > hi then break end
    if o.alive then total = total + o.qty * o.price end
  end
  return total
end

local function count_product_days(product, lo, hi)
  local count = 0
  for _, id in ipairs(by_product[product] or {}) do
    local o = orders[id]
    if o.alive and o.day >= lo and o.day <= hi then count = count + 1 end
  end
  return count
end

local function run_query(w)
  if w[1] == "count" then
    if w[2] == "cust" then return by_customer(tonumber(w[4]), "count") end
    return count_product_days(tonumber(w[4]), tonumber(w[8]), tonumber(w[10]))
  elseif w[1] == "sum" then
    if w[2] == "qty" then return by_customer(tonumber(w[6]), "qty") end
    return total_in_price(tonumber(w[6]), tonumber(w[8]))
  elseif w[1] == "max" then
    return by_customer(tonumber(w[6]), "max")
  end
  return 0
end

print(string.format("orders %d, customers %d, cheapest %d, dearest %d", ORDERS, CUSTOMERS,
  orders[by_price[1]].price, orders[by_price[#by_price]].price))

local kinds = { "count", "sum", "max", "update", "delete" }
local asked, sums = {}, {}
for k = 1, #kinds do asked[kinds[k]] = 0; sums[kinds[k]] = 0 end
for q = 0, QUERIES - 1 do
  local text = make_query()
  local w = split(text)
  local result = 0
  if w[1] == "update" then
    local o = orders[tonumber(w[8])]
    if o.alive then o.qty = tonumber(w[4]); result = 1 end
  elseif w[1] == "delete" then
    local o = orders[tonumber(w[5])]
    if o.alive then o.alive = false; result = 1 end
  else
    result = run_query(w)
  end
  asked[w[1]] = asked[w[1]] + 1
  sums[w[1]] = sums[w[1]] + result
  if q % 5000 == 0 then print(text .. " -> " .. result) end
end
for _, k in ipairs(kinds) do
  print(string.format("%s: %d queries, results add up to %d", k, asked[k], sums[k]))
end

local city_total, spend = {}, {}
for c = 1, #CITIES do city_total[c] = 0 end
for i = 0, CUSTOMERS - 1 do spend[i] = 0 end
local alive = 0
for i = 0, ORDERS - 1 do
  local o = orders[i]
  if o.alive then
    local c = customers[o.cust]
    city_total[c.city + 1] = city_total[c.city + 1] + o.qty * o.price
    spend[o.cust] = spend[o.cust] + o.qty * o.price
    alive = alive + 1
  end
end
print("orders alive " .. alive)
for c = 1, #CITIES do print(string.format("%s %d", CITIES[c], city_total[c])) end
local taken = {}
for _ = 1, 5 do
  local best = -1
  for i = 0, CUSTOMERS - 1 do
    if not taken[i] and (best < 0 or spend[i] > spend[best]) then best = i end
  end
  taken[best] = true
  local cu = customers[best]
  print(string.format("customer %d %s of %s spent %d", cu.id, cu.name, CITIES[cu.city + 1], spend[best]))
end
