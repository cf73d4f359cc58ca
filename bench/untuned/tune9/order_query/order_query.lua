-- A table of orders and a table of customers kept as records, with two
-- indexes in a key-value table; text queries split into words, read into
-- a tagged table and answered through an index, filtered by a closure.
-- The store gives its tables as they lie: nothing here changes one.
local CITIES = {"Oslo", "Lima", "Kyiv", "Pune", "Cork", "Baku", "Nice", "Graz", "Bern", "Riga", "Omsk", "Turku"}
local NCUST, NORDERS, NPROD = 3000, 100000, 120
local store = {}

local function st_lpush(k, v)
  local l = store[k]
  if not l then l = {}; store[k] = l end
  l[#l + 1] = v
end
local function st_get(k, d)
  local l = store[k]
  if l == nil then return d end
  return l
end
local function st_llen(k) local l = store[k]; return l and #l or 0 end

local function next_(s) return (s * 16807) % 2147483647 end

local function make_customers(n, seed)
  local out = {}
  for i = 0, n - 1 do
    seed = next_(seed)
    out[#out + 1] = {id = i, name = "c" .. i, city = CITIES[seed % #CITIES + 1]}
  end
  return out
end

local function make_orders(n, seed)
  local out = {}
  for i = 0, n - 1 do
    seed = next_(seed)
    local c = seed % NCUST
    seed = next_(seed)
    local p = "p" .. (seed % NPROD)
    seed = next_(seed)
    out[#out + 1] = {id = i, customer = c, product = p, total = 5 + seed % 500}
    st_lpush("cust:" .. c, i)
    st_lpush("prod:" .. p, i)
  end
  return out
end

local function split(s, sep)
  local out, start = {}, 1
  while true do
    local i = string.find(s, sep, start, true)
    if not i then out[#out + 1] = s:sub(start); break end
    out[#out + 1] = s:sub(start, i - 1)
    start = i + #sep
  end
  return out
end

local function num(t) return tonumber(t) or 0 end

local function parse_cond(w)
  if #w < 9 then return {"always"} end
  local v = num(w[9])
  if w[8] == ">" then return {"above", v} elseif w[8] == "<" then return {"below", v} end
  return {"always"}
end

local function parse(q)
  local w = split(q:match("^%s*(.-)%s*$"), " ")
  if w[1] == "orders" then
    if w[3] == "customer" then return {"cust", num(w[5]), parse_cond(w)} end
    if w[3] == "product" then return {"prod", w[5], parse_cond(w)} end
    return {"unknown", q}
  elseif w[1] == "count" then return {"count"}
  elseif w[1] == "sum" then return {"sum", num(w[6])} end
  return {"unknown", q}
end

local function keep(c)
  if c[1] == "above" then local v = c[2]; return function(o) return o.total > v end end
  if c[1] == "below" then local v = c[2]; return function(o) return o.total < v end end
  return function(o) return true end
end

local function filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end

local function total_of(rows)
  local s = 0
  for i = 1, #rows do s = s + rows[i].total end
  return s
end

local function rows_of(key, orders)
  local ids = st_get(key, {})
  local out = {}
  for i = 1, #ids do out[i] = orders[ids[i] + 1] end
  return out
end

local function count_by_city(customers)
  local counts = {}
  for k = 1, #CITIES do counts[k] = 0 end
  for i = 1, #customers do
    local c = customers[i]
    local k = 1
    while CITIES[k] ~= c.city do k = k + 1 end
    counts[k] = counts[k] + st_llen("cust:" .. c.id)
  end
  local parts = {}
  for k = 1, #CITIES do parts[k] = CITIES[k] .. "=" .. counts[k] end
  return table.concat(parts, " ")
end

local function answer(q, orders, customers)
  local t = q[1]
  if t == "cust" then
    local hits = filter(rows_of("cust:" .. q[2], orders), keep(q[3]))
    return string.format("%d orders of %s worth %d", #hits, customers[q[2] + 1].name, total_of(hits))
  elseif t == "prod" then
    local hits = filter(rows_of("prod:" .. q[2], orders), keep(q[3]))
    return string.format("%d orders of %s worth %d", #hits, q[2], total_of(hits))
  elseif t == "count" then return count_by_city(customers)
  elseif t == "sum" then
    return string.format("customer %d spent %d", q[2], total_of(rows_of("cust:" .. q[2], orders)))
  end
  return "cannot read: " .. q[2]
end

local function make_query(seed)
  local kind = seed % 20
  local a = math.floor(seed / 20)
  if kind < 9 then
    local op = (a % 2 == 0) and ">" or "<"
    return "orders where customer = " .. (a % NCUST) .. " and total " .. op .. " " .. (a % 450)
  end
  if kind < 15 then return "orders where customer = " .. (a % NCUST) end
  if kind < 18 then
    return "orders where product = p" .. (a % NPROD) .. " and total > " .. (100 + a % 350)
  end
  if kind < 19 then return "sum total where customer = " .. (a % NCUST) end
  if a % 8 == 0 then return "count by city" end
  return "show me everything"
end

local customers = make_customers(NCUST, 12345)
local orders = make_orders(NORDERS, 777)
print("customers " .. #customers .. ", orders " .. #orders)
local seed, n, chars = 4242, 0, 0
while n < 30000 do
  seed = next_(seed)
  local q = make_query(seed)
  local a = answer(parse(q), orders, customers)
  chars = chars + #a
  if n % 2500 == 0 then print(q .. " -> " .. a) end
  n = n + 1
end
print("answered " .. n .. " queries, " .. chars .. " characters")
