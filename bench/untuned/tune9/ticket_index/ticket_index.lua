-- Orders as records in a list, customers as records in a key-value table,
-- two indexes kept as lists in it, read back one entry at a time; queries
-- cut into words by a scanner walking the characters, read into a tagged
-- table; groups counted in a list of {name, count} pairs.
local TAGS = {"red", "blue", "green", "gold", "grey", "pink", "teal", "navy", "plum", "sand"}
local CITIES = {"Oslo", "Lima", "Kyiv", "Pune", "Cork", "Baku", "Nice", "Graz"}
local store = {}

local function st_lpush(k, v)
  local l = store[k]
  if not l then l = {}; store[k] = l end
  l[#l + 1] = v
end
local function st_llen(k) local l = store[k]; return l and #l or 0 end
local function st_lget(k, i) local l = store[k]; return l and l[i + 1] or 0 end

local function next_(s) return (s * 16807) % 2147483647 end

local function load(ncust, norders)
  local seed = 5
  for i = 0, ncust - 1 do
    seed = next_(seed)
    store["cust:" .. i] = {id = i, name = "name" .. i, city = CITIES[seed % #CITIES + 1]}
  end
  local orders = {}
  for i = 0, norders - 1 do
    seed = next_(seed)
    local c = seed % ncust
    seed = next_(seed)
    local tag = TAGS[seed % #TAGS + 1]
    seed = next_(seed)
    orders[#orders + 1] = {id = i, cust = c, tag = tag, total = seed % 800, paid = seed % 3 ~= 0}
    st_lpush("by_cust:" .. c, i)
    st_lpush("by_tag:" .. tag, i)
  end
  return orders
end

local function is_space(c) return c == " " or c == "\t" end

local function words_of(q)
  local out, word = {}, ""
  for i = 1, #q do
    local c = q:sub(i, i)
    if is_space(c) or c == "<" or c == ">" or c == "=" then
      if word ~= "" then out[#out + 1] = word end
      word = ""
      if not is_space(c) then out[#out + 1] = c end
    else
      word = word .. c
    end
  end
  if word ~= "" then out[#out + 1] = word end
  return out
end

local function word_at(ws, i) return ws[i + 1] or "" end
local function num(t) return tonumber(t) or 0 end

local function read_query(q)
  local ws = words_of(q)
  local head = word_at(ws, 0)
  if head == "orders" and word_at(ws, 1) == "of" and word_at(ws, 2) == "customer" then
    return {"cust", num(word_at(ws, 3)), word_at(ws, 6), num(word_at(ws, 7))}
  end
  if head == "orders" and word_at(ws, 1) == "tagged" then return {"tag", word_at(ws, 2), num(word_at(ws, 4))} end
  if head == "count" then return {"count", word_at(ws, 2), word_at(ws, 4)} end
  if head == "spend" then return {"spend", num(word_at(ws, 2))} end
  return {"broken", q}
end

local function passes(o, op, v)
  if op == ">" then return o.total > v elseif op == "<" then return o.total < v end
  return true
end

local function count_in(pairs, name)
  for i = 1, #pairs do
    if pairs[i][1] == name then pairs[i] = {name, pairs[i][2] + 1}; return pairs end
  end
  pairs[#pairs + 1] = {name, 1}
  return pairs
end

local function show(pairs)
  local parts = {}
  for i, p in ipairs(pairs) do parts[i] = p[1] .. "=" .. p[2] end
  return table.concat(parts, " ")
end

local function answer(q, orders)
  local t = q[1]
  if t == "cust" then
    local c, op, v = q[2], q[3], q[4]
    local key = "by_cust:" .. c
    local n = st_llen(key)
    local hits, sum = 0, 0
    for k = 0, n - 1 do
      local o = orders[st_lget(key, k) + 1]
      if passes(o, op, v) then hits = hits + 1; sum = sum + o.total end
    end
    local who = store["cust:" .. c]
    return string.format("%d of %d orders of %s (%s) pass, %d in all", hits, n, who.name, who.city, sum)
  elseif t == "tag" then
    local tag, v = q[2], q[3]
    local key = "by_tag:" .. tag
    local n, paid = st_llen(key), 0
    for k = 0, n - 1 do
      local o = orders[st_lget(key, k) + 1]
      if o.paid and o.total > v then paid = paid + 1 end
    end
    return string.format("%d paid %s orders over %d", paid, tag, v)
  elseif t == "count" then
    local field, tag = q[2], q[3]
    local key = "by_tag:" .. tag
    local n, pairs = st_llen(key), {}
    for k = 0, n - 1 do
      local o = orders[st_lget(key, k) + 1]
      local name
      if field == "city" then name = store["cust:" .. o.cust].city
      elseif o.paid then name = "paid" else name = "open" end
      pairs = count_in(pairs, name)
    end
    return show(pairs)
  elseif t == "spend" then
    local c = q[2]
    local key = "by_cust:" .. c
    local sum, k = 0, 0
    while k < st_llen(key) do
      sum = sum + orders[st_lget(key, k) + 1].total
      k = k + 1
    end
    return string.format("customer %d spent %d", c, sum)
  end
  return "cannot read '" .. q[2] .. "'"
end

local function make_query(seed, ncust)
  local k = seed % 1000
  local a = math.floor(seed / 1000)
  if k < 500 then
    local op = (a % 2 == 0) and ">" or "<"
    return "orders of customer " .. (a % ncust) .. " with total " .. op .. " " .. (a % 700)
  end
  if k < 800 then return "spend of " .. (a % ncust) end
  if k < 990 then return "orders of customer " .. (a % ncust) .. " with total>" .. (a % 500) end
  if k < 994 then return "orders tagged " .. TAGS[a % #TAGS + 1] .. " over " .. (a % 790) end
  if k < 996 then return "count by city tagged " .. TAGS[a % #TAGS + 1] end
  if k < 998 then return "count by state tagged " .. TAGS[a % #TAGS + 1] end
  return "drop table orders"
end

local ncust = 3000
local orders = load(ncust, 100000)
print(#orders .. " orders, " .. st_llen("by_tag:red") .. " red")
local seed, n, size = 77, 0, 0
while n < 25000 do
  seed = next_(seed)
  local q = make_query(seed, ncust)
  local a = answer(read_query(q), orders)
  size = size + #a
  if n % 1250 == 0 then print(q .. " => " .. a) end
  n = n + 1
end
print(n .. " queries, " .. size .. " characters")
