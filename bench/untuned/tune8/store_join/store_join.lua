-- Orders joined to customers and products through the key-value store:
-- each record's position is kept under a text key made of a prefix and its
-- id, each order looks both up, and the totals of a group are kept in the
-- store under a key joined from the customer's region and the product's
-- line, with the list of keys in the order they were first seen. Each round
-- sorts its groups by total with an insertion sort of its own and prints
-- them, then the customers who spent most.
local store = {}
local function st_get(k, d) local v = store[k]; if v == nil then return d end return v end
local function st_add(k, a) local v = (store[k] or 0) + a; store[k] = v; return v end

local function nxt(s) return (s * 16807) % 2147483647 end

local function make_customers(n, seed)
  local regions = {"north", "south", "east", "west", "coast", "hills"}
  local out = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    local id = 1000 + i * 3 + seed % 3
    out[#out + 1] = {id = id, name = "cust" .. id, region = regions[seed % 6 + 1]}
  end
  return out
end

local function make_products(n, seed)
  local lines = {"garden", "kitchen", "office", "toys", "tools", "books", "sport"}
  local out = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    out[#out + 1] = {id = 200 + i, name = "p" .. i, line = lines[math.floor(seed / 7) % 7 + 1], price = 100 + seed % 4900}
  end
  return out
end

local function make_orders(n, seed, customers, products)
  local out = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    local c = customers[seed % #customers + 1]
    seed = nxt(seed)
    local p = products[seed % #products + 1]
    out[#out + 1] = {id = i + 1, cust = c.id, prod = p.id, qty = 1 + seed % 5}
  end
  return out
end

local function index_records(prefix, records)
  for i = 1, #records do store[prefix .. records[i].id] = i - 1 end
  return #records
end

local function goes_after(a, r)
  return a.total < r.total or (a.total == r.total and a.count < r.count)
end

local function sort_rows(rows)
  for i = 2, #rows do
    local r = rows[i]
    local j = i - 1
    while j >= 1 and goes_after(rows[j], r) do
      rows[j + 1] = rows[j]
      j = j - 1
    end
    rows[j + 1] = r
  end
  return rows
end

local function money(cents) return string.format("%.2f", cents / 100) end

local function run_round(round, customers, products, orders)
  local tag = "r" .. round .. "/"
  local keys, names = {}, {}
  for i = 1, #orders do
    local o = orders[i]
    local c = customers[st_get("cust/" .. o.cust, -1) + 1]
    local p = products[st_get("prod/" .. o.prod, -1) + 1]
    local amount = o.qty * p.price
    local key = table.concat({c.region, p.line}, "-")
    if store[tag .. "n/" .. key] == nil then keys[#keys + 1] = key end
    st_add(tag .. "n/" .. key, 1)
    st_add(tag .. "t/" .. key, amount)
    if store[tag .. "c/" .. c.name] == nil then names[#names + 1] = c.name end
    st_add(tag .. "c/" .. c.name, amount)
  end
  local rows = {}
  for i, k in ipairs(keys) do
    rows[i] = {key = k, count = st_get(tag .. "n/" .. k, 0), total = st_get(tag .. "t/" .. k, 0)}
  end
  rows = sort_rows(rows)
  print(string.format("round %d: %d orders, %d groups", round, #orders, #rows))
  for i = 1, 8 do
    local r = rows[i]
    print(string.format("  %s %d %s", r.key, r.count, money(r.total)))
  end
  local spent = {}
  for i, n in ipairs(names) do
    spent[i] = {key = n, count = 0, total = st_get(tag .. "c/" .. n, 0)}
  end
  spent = sort_rows(spent)
  local top = {}
  for i = 1, 5 do top[#top + 1] = spent[i].key .. "=" .. money(spent[i].total) end
  print("  top: " .. table.concat(top, ", "))
  for _, r in ipairs(rows) do store[tag .. "n/" .. r.key] = nil end
  local total = 0
  for i = 1, #rows do total = total + rows[i].total end
  return total
end

local customers = make_customers(400, 7)
local products = make_products(150, 11)
index_records("cust/", customers)
index_records("prod/", products)
local grand = 0
for round = 0, 9 do
  local orders = make_orders(100000, 101 + round * 37, customers, products)
  grand = grand + run_round(round, customers, products, orders)
end
print("grand total " .. money(grand))
