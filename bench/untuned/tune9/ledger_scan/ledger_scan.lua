-- Rows as lists of fields, customers in a key-value table under "c:<id>",
-- orders indexed by customer and by status; queries split into words,
-- conditions as tagged tables, an index picked when a condition names one,
-- customer fields read by looking the customer up; groups counted in the
-- store.
local STATUSES = {"open", "paid", "shipped", "returned", "lost"}
local CITIES = {"Oslo", "Lima", "Kyiv", "Pune", "Cork", "Baku", "Nice", "Graz"}
local store = {}

local function st_set(k, v) store[k] = v end
local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end
local function st_add(k, n) local v = (store[k] or 0) + n; store[k] = v; return v end
local function st_lpush(k, v)
  local l = store[k]
  if not l then l = {}; store[k] = l end
  l[#l + 1] = v
end
local function st_llen(k) local l = store[k]; return l and #l or 0 end

local function next_(s) return (s * 16807) % 2147483647 end

local function load(ncust, norders)
  local seed = 99
  for i = 0, ncust - 1 do
    seed = next_(seed)
    st_set("c:" .. i, {i, "cust" .. i, CITIES[seed % #CITIES + 1]})
  end
  local orders = {}
  for i = 0, norders - 1 do
    seed = next_(seed)
    local c = seed % ncust
    seed = next_(seed)
    local s = STATUSES[seed % 5 + 1]
    seed = next_(seed)
    orders[#orders + 1] = {i, c, s, seed % 1000}
    st_lpush("oc:" .. c, i)
    st_lpush("os:" .. s, i)
  end
  return orders
end

local function field(row, name)
  if name == "id" then return row[1]
  elseif name == "customer" then return row[2]
  elseif name == "status" then return row[3]
  elseif name == "total" then return row[4]
  elseif name == "city" then return st_get("c:" .. row[2], {})[3]
  elseif name == "name" then return st_get("c:" .. row[2], {})[2] end
  return ""
end

local function holds(row, c)
  if c[1] == "eq" then return tostring(field(row, c[2])) == c[3]
  elseif c[1] == "more" then return field(row, c[2]) > c[3]
  else return field(row, c[2]) < c[3] end
end

local function holds_all(row, conds)
  for i = 1, #conds do if not holds(row, conds[i]) then return false end end
  return true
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

local function parse_conds(w, k)
  local conds = {}
  while k + 3 < #w do
    local f, op, v = w[k + 2], w[k + 3], w[k + 4]
    local c
    if op == "=" then c = {"eq", f, v}
    elseif op == ">" then c = {"more", f, num(v)}
    elseif op == "<" then c = {"less", f, num(v)}
    else c = {"eq", f, v} end
    conds[#conds + 1] = c
    k = k + 4
  end
  return conds
end

local function index_key(conds)
  for i = 1, #conds do
    local c = conds[i]
    if c[1] == "eq" then
      if c[2] == "customer" then return "oc:" .. c[3] end
      if c[2] == "status" then return "os:" .. c[3] end
    end
  end
  return ""
end

local function candidates(conds, orders)
  local key = index_key(conds)
  if key == "" then return orders end
  local ids = st_get(key, {})
  local out = {}
  for i = 1, #ids do out[i] = orders[ids[i] + 1] end
  return out
end

local function filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end

local function plan(q, orders)
  local w = split(q, " ")
  if #w < 2 then return {"nothing", q} end
  if w[1] == "orders" then
    local conds = parse_conds(w, 1)
    return {"rows", filter(candidates(conds, orders), function(r) return holds_all(r, conds) end)}
  end
  if w[1] == "count" and w[2] == "by" then
    local conds = parse_conds(w, 3)
    return {"grouped", w[3], filter(candidates(conds, orders), function(r) return holds_all(r, conds) end)}
  end
  return {"nothing", q}
end

local function group_names(name)
  if name == "city" then return CITIES elseif name == "status" then return STATUSES end
  return {}
end

local function run(q, orders)
  local p = plan(q, orders)
  if p[1] == "rows" then
    local rows, sum = p[2], 0
    for i = 1, #rows do sum = sum + rows[i][4] end
    return string.format("%d rows, total %d", #rows, sum)
  elseif p[1] == "grouped" then
    local name, rows = p[2], p[3]
    local names = group_names(name)
    for _, g in ipairs(names) do st_set("g:" .. g, 0) end
    for i = 1, #rows do st_add("g:" .. tostring(field(rows[i], name)), 1) end
    local parts = {}
    for i, g in ipairs(names) do parts[i] = g .. ":" .. st_get("g:" .. g, 0) end
    return table.concat(parts, ", ")
  end
  return "no plan for '" .. p[2] .. "'"
end

local function make_query(seed, ncust)
  local k = seed % 1000
  local a = math.floor(seed / 1000)
  if k < 450 then return string.format("orders where customer = %d and total > %d", a % ncust, a % 900) end
  if k < 700 then return string.format("orders where customer = %d and status = %s", a % ncust, STATUSES[a % 5 + 1]) end
  if k < 850 then return string.format("orders where customer = %d and city = %s", a % ncust, CITIES[a % 8 + 1]) end
  if k < 980 then return string.format("count by status where customer = %d", a % ncust) end
  if k < 985 then return string.format("orders where status = %s and total > %d and total < %d", STATUSES[a % 5 + 1], 990, 995) end
  if k < 987 then return string.format("count by city where status = %s and total > %d", STATUSES[a % 5 + 1], 900) end
  if k < 988 then return "count by city where total < 20" end
  return "everything please"
end

local ncust = 4000
local orders = load(ncust, 100000)
print(#orders .. " orders, " .. st_llen("os:paid") .. " paid")
local seed, n, rows = 2024, 0, 0
while n < 20000 do
  seed = next_(seed)
  local q = make_query(seed, ncust)
  local a = run(q, orders)
  rows = rows + #a
  if n % 1000 == 0 then print(q .. " => " .. a) end
  n = n + 1
end
print(n .. " queries, " .. rows .. " characters of answers")
