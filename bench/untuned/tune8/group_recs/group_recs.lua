-- Orders joined to customers and products by list_find with closures on
-- their ids, totals grouped in a list of group records that is rebuilt
-- with list_set (the group found by a walk over the list), a second
-- grouping by the customer's tier through a match on a variant, and the
-- groups sorted by a comparator closure handed to a sort of its own.
-- Each round prints its groups as texts joined from their fields.
local function nxt(s) return (s * 16807) % 2147483647 end

local function make_customers(n, seed)
  local cities = {"Oslo", "Lima", "Pune", "Kyiv", "Baku"}
  local tiers = {"gold", "silver", "bronze"}
  local out = {}
  for i = 0, n - 1 do
    local s = nxt(seed + i)
    out[#out + 1] = {id = 10 + i * 2, name = "c" .. i, city = cities[s % 5 + 1], tier = tiers[math.floor(s / 5) % 3 + 1]}
  end
  return out
end

local function make_products(n, seed)
  local lines = {"tea", "rice", "soap", "pens", "cups", "rope"}
  local out = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    out[#out + 1] = {sku = "sku" .. (100 + i), line = lines[seed % 6 + 1], price = 50 + seed % 950}
  end
  return out
end

local function deal_of(kind)
  if kind == 0 then return {tag = "off", pct = 10} end
  if kind == 1 then return {tag = "free"} end
  return {tag = "full"}
end

local function price_of(deal, price, qty)
  if deal.tag == "full" then return price * qty
  elseif deal.tag == "off" then return math.floor(price * qty * (100 - deal.pct) / 100)
  else return 0 end
end

local function find_group(groups, key)
  for i = 1, #groups do if groups[i].key == key then return i end end
  return -1
end

local function list_find(xs, f)
  for i = 1, #xs do if f(xs[i]) then return xs[i] end end
  return nil
end

local function list_filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end

local function sort_with(xs, before)
  for i = 2, #xs do
    local x = xs[i]
    local j = i
    while j > 1 and before(x, xs[j - 1]) do
      xs[j] = xs[j - 1]
      j = j - 1
    end
    xs[j] = x
  end
  return xs
end

local function bigger(a, b)
  if a.total ~= b.total then return a.total > b.total end
  return a.count > b.count
end

local function round_groups(customers, products, seed, n)
  local groups = {}
  local tiers = {{"gold", 0, 0}, {"silver", 0, 0}, {"bronze", 0, 0}}
  for i = 1, n do
    seed = nxt(seed)
    local o = {cust = 10 + (seed % #customers) * 2, sku = "sku" .. (100 + math.floor(seed / 13) % #products), qty = 1 + seed % 4, kind = math.floor(seed / 7) % 9}
    local c = list_find(customers, function(c) return c.id == o.cust end)
    local p = list_find(products, function(p) return p.sku == o.sku end)
    local amount = price_of(deal_of(o.kind), p.price, o.qty)
    local key = c.city .. ":" .. p.line
    local gi = find_group(groups, key)
    if gi < 0 then
      groups[#groups + 1] = {key = key, city = c.city, line = p.line, count = 1, units = o.qty, total = amount}
    else
      local g = groups[gi]
      groups[gi] = {key = g.key, city = g.city, line = g.line, count = g.count + 1, units = g.units + o.qty, total = g.total + amount}
    end
    local ti = (c.tier == "gold" and 1) or (c.tier == "silver" and 2) or 3
    local t = tiers[ti]
    tiers[ti] = {t[1], t[2] + 1, t[3] + amount}
  end
  return {groups, tiers}
end

local customers = make_customers(120, 3)
local products = make_products(60, 5)
local grand = 0
for round = 0, 4 do
  local res = round_groups(customers, products, 17 + round * 1001, 120000)
  local groups = sort_with(res[1], function(a, b) return bigger(a, b) end)
  print("round " .. round .. " groups " .. #groups)
  for _, g in ipairs(list_filter(groups, function(g) return g.count > 0 end)) do
    if g.total > 2000000 then
      print(table.concat({"  ", g.key, " n=", g.count, " units=", g.units, " total=", string.format("%.2f", g.total / 100)}, ""))
    end
  end
  for _, g in ipairs(list_filter(groups, function(g) return g.line == "tea" end)) do print("  tea " .. g.city .. " " .. g.total) end
  for _, t in ipairs(res[2]) do print("  tier " .. t[1] .. " " .. t[2] .. " " .. string.format("%.2f", t[3] / 100)) end
  for k = 1, #groups do grand = grand + groups[k].total end
end
print("grand " .. string.format("%.2f", grand / 100))
