-- A tiny database whose customers and products carry long names. Orders
-- are records in a list; a store table keeps, under a key joined from two
-- fields, the orders of each customer and product pair and, under the
-- customer's name, that customer's orders. Queries are lines of several
-- words, split and told apart by their first word; a customer is found by
-- comparing names.
local store = {}
local CITIES = {"Lyon on the Rhone", "Porto by the Douro", "Graz in Styria", "Turku of Finland", "Gent in Flanders", "Brno of Moravia"}
local GOODS = {"stainless steel kettle", "walnut cutting board", "cast iron frying pan", "linen table runner", "glass storage jar set", "copper measuring cups", "oak salad servers", "porcelain teapot large"}

local function nxt(s) return (s * 16807) % 2147483647 end

local function split(s, sep)
  local out, start = {}, 1
  while true do
    local a = string.find(s, sep, start, true)
    if not a then out[#out + 1] = string.sub(s, start); return out end
    out[#out + 1] = string.sub(s, start, a - 1)
    start = a + #sep
  end
end

local function lpush(k, v)
  local l = store[k]
  if not l then l = {}; store[k] = l end
  l[#l + 1] = v
end

local function make_customers(n)
  local out = {}
  for i = 0, n - 1 do
    out[#out + 1] = {name = "customer number " .. (1000 + i), city = CITIES[(i * 7) % #CITIES + 1], number = i}
  end
  return out
end

local function make_orders(n, customers, seed)
  local out = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    local c = customers[seed % #customers + 1]
    seed = nxt(seed)
    local g = GOODS[seed % #GOODS + 1]
    seed = nxt(seed)
    local o = {buyer = c.name, product = g, qty = 1 + seed % 9, cents = 100 + math.floor(seed / 16) % 50000}
    out[#out + 1] = o
    lpush(o.buyer .. "|" .. o.product, i)
    lpush(o.buyer, i)
  end
  return out, seed
end

local function find_customer(by_city, city, name)
  local group = by_city[city + 1]
  for k = 1, #group do
    if group[k].name == name then return group[k] end
  end
  return {name = "", city = "", number = -1}
end

local EMPTY = {}

local function answer(q, orders, by_city)
  local w = split(q, " ")
  local first = w[1]
  if first == "spent" then
    local ids = store[w[2] .. " " .. w[3] .. " " .. w[4]] or EMPTY
    local total = 0
    for k = 1, #ids do
      local o = orders[ids[k] + 1]
      total = total + o.qty * o.cents
    end
    return total
  elseif first == "bought" then
    local buyer = w[2] .. " " .. w[3] .. " " .. w[4]
    local goods = w[5] .. " " .. w[6] .. " " .. w[7]
    return #(store[buyer .. "|" .. goods] or EMPTY)
  elseif first == "where" then
    return find_customer(by_city, tonumber(w[5]), w[2] .. " " .. w[3] .. " " .. w[4]).number
  elseif first == "same" then
    local ids = store[w[2] .. " " .. w[3] .. " " .. w[4]] or EMPTY
    local n = 0
    for k = 2, #ids do
      if orders[ids[k] + 1].product == orders[ids[k - 1] + 1].product then n = n + 1 end
    end
    return n
  end
  return -1
end

local function make_query(seed, customers)
  local kind = seed % 5
  local c = customers[math.floor(seed / 5) % #customers + 1]
  if kind == 0 then return "spent " .. c.name .. " in total" end
  if kind == 1 then return "bought " .. c.name .. " " .. GOODS[math.floor(seed / 7) % #GOODS + 1] .. " so far" end
  if kind == 2 then return "where " .. c.name .. " " .. ((c.number * 7) % #CITIES) end
  if kind == 3 then return "same " .. c.name .. " twice running" end
  return "tell me something about " .. c.city
end

local customers = make_customers(2000)
local orders, seed = make_orders(100000, customers, 777)
local by_city = {}
for k = 1, #CITIES do by_city[k] = {} end
for i = 0, #customers - 1 do
  local k = (i * 7) % #CITIES
  local g = by_city[k + 1]
  g[#g + 1] = customers[i + 1]
end
print("orders " .. #orders .. ", customers " .. #customers)
local sums = {0, 0, 0, 0, 0}
for q = 0, 199999 do
  seed = nxt(seed)
  local text = make_query(seed, customers)
  local r = answer(text, orders, by_city)
  sums[seed % 5 + 1] = sums[seed % 5 + 1] + r
  if q % 40000 == 0 then print("  " .. text .. " -> " .. r) end
end
print("sums " .. table.concat(sums, " "))
