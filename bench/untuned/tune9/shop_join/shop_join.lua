-- Customers kept in a key-value table as records under "cust/<id>", a city
-- index of one entry per customer, orders in a list with one store entry
-- per order of a customer and of an item; queries read with find and sub,
-- joins looking customers up in the store.
local CITIES = {"Oslo", "Lima", "Kyiv", "Pune", "Cork", "Baku", "Nice", "Graz", "Bern", "Riga"}
local ITEMS = {"lamp", "desk", "chair", "mug", "pen", "book", "rug", "sofa", "clock", "vase", "fan", "bed"}
local store = {}

local function st_set(k, v) store[k] = v end
local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end
local function st_add(k, n) local v = (store[k] or 0) + n; store[k] = v; return v end

local function next_(s) return (s * 16807) % 2147483647 end

local function add_customer(c)
  st_set("cust/" .. c.id, c)
  local k = st_add("ncity/" .. c.city, 1) - 1
  st_set(string.format("city/%s/%d", c.city, k), c.id)
end

local function add_order(o)
  local k = st_add("nord/" .. o.cust, 1) - 1
  st_set(string.format("ord/%d/%d", o.cust, k), o.id)
  local j = st_add("nitem/" .. o.item, 1) - 1
  st_set(string.format("item/%s/%d", o.item, j), o.id)
end

local function load(ncust, norders)
  local seed = 31337
  for i = 0, ncust - 1 do
    seed = next_(seed)
    add_customer({id = i, name = "shopper" .. i, city = CITIES[seed % #CITIES + 1], since = 2000 + seed % 25})
  end
  local orders = {}
  for i = 0, norders - 1 do
    seed = next_(seed)
    local c = seed % ncust
    seed = next_(seed)
    local o = {id = i, cust = c, item = ITEMS[seed % #ITEMS + 1], amount = 1 + (math.floor(seed / 13)) % 999, day = seed % 365}
    orders[#orders + 1] = o
    add_order(o)
  end
  return orders
end

local function orders_of(cust, orders)
  local n = st_get("nord/" .. cust, 0)
  local out = {}
  for k = 0, n - 1 do out[#out + 1] = orders[st_get(string.format("ord/%d/%d", cust, k), 0) + 1] end
  return out
end

local function customers_in(city)
  local n = st_get("ncity/" .. city, 0)
  local out = {}
  for k = 0, n - 1 do out[#out + 1] = st_get(string.format("city/%s/%d", city, k), 0) end
  return out
end

local function spent(cust, orders)
  local s = 0
  local os = orders_of(cust, orders)
  for i = 1, #os do s = s + os[i].amount end
  return s
end

local function top_item(cust, orders)
  local os = orders_of(cust, orders)
  local counts = {}
  for j = 1, #ITEMS do counts[j] = 0 end
  for i = 1, #os do
    local j = 1
    while ITEMS[j] ~= os[i].item do j = j + 1 end
    counts[j] = counts[j] + 1
  end
  local best = 1
  for j = 2, #ITEMS do if counts[j] > counts[best] then best = j end end
  if #os == 0 then return "none" end
  return string.format("%s x%d", ITEMS[best], counts[best])
end

local function item_orders(item, over, since, orders)
  local n = st_get("nitem/" .. item, 0)
  local count, sum = 0, 0
  for k = 0, n - 1 do
    local o = orders[st_get(string.format("item/%s/%d", item, k), 0) + 1]
    if o.amount > over and o.day >= since then count = count + 1; sum = sum + o.amount end
  end
  return string.format("%d orders of %s, %d in all", count, item, sum)
end

local function city_customers(city, since)
  local ids = customers_in(city)
  local found = {}
  for i = 1, #ids do
    local c = st_get("cust/" .. ids[i], 0)
    if c.since >= since then found[#found + 1] = c end
  end
  local names = {}
  for i = 1, #found do names[i] = found[i].name end
  local shown
  if #names > 3 then shown = names[1] .. ", " .. names[2] .. ", " .. names[3] .. ", ..." else shown = table.concat(names, ", ") end
  return string.format("%d customers: %s", #found, shown)
end

local function who_bought(item, day, orders)
  local n = st_get("nitem/" .. item, 0)
  local names = {}
  for k = 0, n - 1 do
    local o = orders[st_get(string.format("item/%s/%d", item, k), 0) + 1]
    if o.day == day then
      local c = st_get("cust/" .. o.cust, 0)
      names[#names + 1] = c.name .. "@" .. c.city
    end
  end
  if #names == 0 then return "nobody" end
  return table.concat(names, " ")
end

local function word_after(q, marker)
  local at = string.find(q, marker, 1, true)
  if not at then return "" end
  local rest = q:sub(at + #marker)
  local sp = string.find(rest, " ", 1, true)
  if sp then return rest:sub(1, sp - 1) end
  return rest
end

local function num(t) return tonumber(t) or 0 end
local function starts(q, p) return q:sub(1, #p) == p end

local function answer(q, orders)
  if starts(q, "spent by customer ") then
    local c = num(word_after(q, "customer "))
    return string.format("customer %d spent %d", c, spent(c, orders))
  end
  if starts(q, "top item of customer ") then return top_item(num(word_after(q, "customer ")), orders) end
  if starts(q, "orders of ") then
    return item_orders(word_after(q, "of "), num(word_after(q, "over ")), num(word_after(q, "day ")), orders)
  end
  if starts(q, "customers in ") then return city_customers(word_after(q, "in "), num(word_after(q, "since "))) end
  if starts(q, "who bought ") then return who_bought(word_after(q, "bought "), num(word_after(q, "day ")), orders) end
  return "?? " .. q
end

local function make_query(seed, ncust)
  local k = seed % 100
  local a = math.floor(seed / 100)
  if k < 40 then return "spent by customer " .. (a % ncust) end
  if k < 75 then return "top item of customer " .. (a % ncust) end
  if k < 85 then return "customers in " .. CITIES[a % #CITIES + 1] .. " since " .. (2000 + a % 25) end
  if k < 88 then return "orders of " .. ITEMS[a % #ITEMS + 1] .. " over " .. (a % 990) .. " since day " .. (a % 300) end
  if k < 91 then return "who bought " .. ITEMS[a % #ITEMS + 1] .. " on day " .. (a % 365) end
  return "what is this " .. k
end

local ncust = 2500
local orders = load(ncust, 100000)
print(#orders .. " orders, " .. st_get("ncity/Oslo", 0) .. " customers in Oslo")
local seed, n, size = 8080, 0, 0
while n < 8000 do
  seed = next_(seed)
  local q = make_query(seed, ncust)
  local a = answer(q, orders)
  size = size + #a
  if n % 800 == 0 then print(q .. " -> " .. a) end
  n = n + 1
end
print(n .. " queries, " .. size .. " characters")
