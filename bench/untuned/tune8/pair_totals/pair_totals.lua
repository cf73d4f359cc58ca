-- Orders joined to customers and products kept as [key, record] pairs,
-- found with list_find on the pair's key; the joined order is a record
-- holding the three records. Totals are grouped in [key, total, count]
-- pairs: a new key is pushed, a known one is updated by a list_map that
-- rebuilds the pairs. Order kinds are variants taken apart by match. The
-- groups are sorted by a bubble sort that swaps with list_set, and each
-- printed line is padded with a loop of its own.
local function nxt(s) return (s * 16807) % 2147483647 end

local function list_find(xs, f)
  for i = 1, #xs do if f(xs[i]) then return xs[i] end end
  return nil
end
local function list_map(xs, f)
  local out = {}
  for i = 1, #xs do out[i] = f(xs[i]) end
  return out
end
local function list_filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end

local function make_customers(n, seed)
  local countries = {"FR", "DE", "JP", "BR", "IN", "US", "NG"}
  local out = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    local c = {id = 7 + i * 5, name = "cust-" .. i, country = countries[seed % 7 + 1], vip = seed % 10 == 0}
    out[#out + 1] = {c.id, c}
  end
  return out
end

local function make_products(n, seed)
  local families = {"bike", "boat", "kite", "tent"}
  local out = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    local code = "P" .. (1000 + i)
    out[#out + 1] = {code, {code = code, family = families[seed % 4 + 1], price = 200 + seed % 1800}}
  end
  return out
end

local function kind_of(seed)
  local k = seed % 10
  if k < 7 then return {"sale", 1 + seed % 3} end
  if k < 9 then return {"return", 1} end
  return {"gift"}
end

local function amount_of(kind, price, vip)
  local base
  if kind[1] == "sale" then base = kind[2] * price
  elseif kind[1] == "return" then base = 0 - kind[2] * price
  else base = 0 end
  if vip then return math.floor(base * 95 / 100) else return base end
end

local function add_to(groups, key, amount)
  local found = list_find(groups, function(g) return g[1] == key end)
  if found == nil then
    groups[#groups + 1] = {key, amount, 1}
    return groups
  end
  return list_map(groups, function(g) if g[1] == key then return {g[1], g[2] + amount, g[3] + 1} else return g end end)
end

local function bubble(xs)
  local n = #xs
  for i = 0, n - 1 do
    for j = 1, n - 1 - i do
      if xs[j][2] < xs[j + 1][2] then
        xs[j], xs[j + 1] = xs[j + 1], xs[j]
      end
    end
  end
  return xs
end

local function pad_left(t, n)
  local s = t
  if type(t) == "number" then s = string.format("%d", t) end
  while #s < n do s = " " .. s end
  return s
end

local function run(customers, products, seed, n)
  local joined = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    local cid = 7 + (seed % #customers) * 5
    seed = nxt(seed)
    local code = "P" .. (1000 + seed % #products)
    local c = list_find(customers, function(p) return p[1] == cid end)[2]
    local p = list_find(products, function(q) return q[1] == code end)[2]
    joined[#joined + 1] = {order = i, cust = c, prod = p, amount = amount_of(kind_of(nxt(seed)), p.price, c.vip)}
  end
  local groups, by_family = {}, {}
  for i = 1, #joined do
    local j = joined[i]
    groups = add_to(groups, j.cust.country .. "|" .. j.prod.family, j.amount)
    by_family = add_to(by_family, j.prod.family, j.amount)
  end
  local sorted = bubble(groups)
  for k = 1, #sorted do
    local g = sorted[k]
    print(pad_left(g[1], 8) .. pad_left(g[3], 6) .. pad_left(string.format("%.2f", g[2] / 100), 12))
  end
  for _, f in ipairs(bubble(by_family)) do print(string.format("family %s %d %d", f[1], f[2], f[3])) end
  local vip = list_filter(joined, function(j) return j.cust.vip end)
  print("vip orders " .. #vip)
  return #joined
end

local customers = make_customers(250, 13)
local products = make_products(90, 17)
local total = 0
for r = 0, 5 do
  total = total + run(customers, products, 1000 + r * 77, 30000)
end
print("orders " .. total)
