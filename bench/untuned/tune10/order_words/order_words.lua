-- A tiny database of orders and customers queried by text. The orders are
-- records in a list; the index by customer is a list of lists of order
-- numbers, the index by product lists of order numbers in a store table,
-- and the price index the order numbers sorted by a merge sort of the
-- program's own. Each query is a line of words, split and told apart by
-- its first word.
local store = {}
local QUERIES = 200000
local CITIES = {"Lyon", "Porto", "Graz", "Turku", "Gent", "Brno", "Cork", "Split", "Bergen", "Malmo", "Tartu", "Bari"}
local TIERS = {"gold", "silver", "bronze", "basic"}
local WORDS = {"customer", "product", "price", "recent", "top", "tier", "help"}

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

local function make_customers(n)
  local out = {}
  for i = 0, n - 1 do
    out[#out + 1] = {name = "cust" .. i, city = CITIES[(i * 7) % 12 + 1], tier = TIERS[(i * 13) % 4 + 1]}
  end
  return out
end

local function make_orders(n, customers, seed)
  local out = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    local c = seed % customers
    seed = nxt(seed)
    local p = seed % 500
    seed = nxt(seed)
    out[#out + 1] = {customer = c, product = p, qty = 1 + seed % 9, cents = 100 + math.floor(seed / 16) % 50000, day = math.floor(i * 365 / n)}
  end
  return out, seed
end

local function merge(a, b, orders)
  local out, i, j = {}, 1, 1
  while i <= #a or j <= #b do
    local take_a
    if i > #a then take_a = false elseif j > #b then take_a = true else take_a = orders[a[i] + 1].cents <= orders[b[j] + 1].cents end
    if take_a then out[#out + 1] = a[i]; i = i + 1 else out[#out + 1] = b[j]; j = j + 1 end
  end
  return out
end

local function sort_by_price(ids, orders)
  if #ids <= 1 then return ids end
  local half = math.floor(#ids / 2)
  local left, right = {}, {}
  for k = 1, half do left[k] = ids[k] end
  for k = 1, #ids - half do right[k] = ids[half + k] end
  return merge(sort_by_price(left, orders), sort_by_price(right, orders), orders)
end

local function first_at_least(index, orders, cents)
  local lo, hi = 0, #index
  while lo < hi do
    local mid = math.floor((lo + hi) / 2)
    if orders[index[mid + 1] + 1].cents < cents then lo = mid + 1 else hi = mid end
  end
  return lo
end

local function make_query(seed)
  local w = WORDS[seed % 7 + 1]
  local a = math.floor(seed / 7) % 2000
  if w == "customer" then return "customer " .. a
  elseif w == "product" then return string.format("product %d qty %d", a % 500, 1 + a % 9)
  elseif w == "price" then return string.format("price %d %d", 100 + a * 20, 100 + a * 20 + 500)
  elseif w == "recent" then return string.format("recent %d %d", a, 1 + a % 60)
  elseif w == "top" then return "top " .. (a % 500)
  elseif w == "tier" then return "tier " .. TIERS[a % 4 + 1] .. " " .. a
  end
  return "help me"
end

local function answer(q, orders, customers, by_customer, by_price)
  local words = split(q, " ")
  local w = words[1]
  if w == "customer" then
    local ids = by_customer[tonumber(words[2]) + 1]
    local total = 0
    for k = 1, #ids do
      local o = orders[ids[k] + 1]
      total = total + o.cents * o.qty
    end
    return total
  elseif w == "product" then
    local ids = store["product:" .. words[2]] or {}
    local least = tonumber(words[4])
    local n = 0
    for k = 1, #ids do if orders[ids[k] + 1].qty >= least then n = n + 1 end end
    return n
  elseif w == "price" then
    return first_at_least(by_price, orders, tonumber(words[3]) + 1) - first_at_least(by_price, orders, tonumber(words[2]))
  elseif w == "recent" then
    local ids = by_customer[tonumber(words[2]) + 1]
    local since = 365 - tonumber(words[3])
    local n = 0
    for k = 1, #ids do if orders[ids[k] + 1].day >= since then n = n + 1 end end
    return n
  elseif w == "top" then
    local ids = store["product:" .. words[2]] or {}
    local best = 0
    for k = 1, #ids do
      local o = orders[ids[k] + 1]
      local v = o.cents * o.qty
      if k == 1 or v > best then best = v end
    end
    return best
  elseif w == "tier" then
    local c = customers[tonumber(words[3]) + 1]
    if c.tier == words[2] then return #by_customer[tonumber(words[3]) + 1] end
    return 0
  end
  return -1
end

local customers = make_customers(2000)
local orders, seed = make_orders(100000, 2000, 777)
local by_customer = {}
for c = 1, #customers do by_customer[c] = {} end
for i = 0, #orders - 1 do
  local o = orders[i + 1]
  local l = by_customer[o.customer + 1]
  l[#l + 1] = i
  local key = "product:" .. o.product
  local s = store[key]
  if not s then s = {}; store[key] = s end
  s[#s + 1] = i
end
local ids = {}
for i = 1, #orders do ids[i] = i - 1 end
local by_price = sort_by_price(ids, orders)
print("orders " .. #orders .. ", customers " .. #customers)
print("cheapest " .. orders[by_price[1] + 1].cents .. ", dearest " .. orders[by_price[#by_price] + 1].cents)
local sums, counts = {}, {}
for k = 1, #WORDS do sums[k] = 0; counts[k] = 0 end
for q = 0, QUERIES - 1 do
  seed = nxt(seed)
  local text = make_query(seed)
  local r = answer(text, orders, customers, by_customer, by_price)
  local kind = seed % 7 + 1
  counts[kind] = counts[kind] + 1
  sums[kind] = sums[kind] + r
  if q % 40000 == 0 then print("  " .. text .. " -> " .. r) end
end
for k = 1, #WORDS do
  print(WORDS[k] .. ": " .. counts[k] .. " queries, answers sum " .. sums[k])
end
