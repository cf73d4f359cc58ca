-- A shop's price list: each order line's price runs through a chain of
-- discount rules, and the discounted prices are kept in a cache keyed by
-- item, quantity, membership and the price list's version.

local CATS = {"food", "drink", "tools", "toys", "books", "garden"}

local function next_rand(s) return (s * 16807) % 2147483647 end

local function less_pct(cents, pct) return math.floor(cents * (100 - pct) / 100) end

local function apply(rule, it, qty, member, cents)
  local kind = rule[1]
  if kind == "category" then
    if it.cat == rule[2] then return less_pct(cents, rule[3]) end
  elseif kind == "bulk" then
    if qty >= rule[2] then return less_pct(cents, rule[3]) end
  elseif kind == "member" then
    if member then return less_pct(cents, rule[2]) end
  elseif kind == "coupon" then
    if it.sku % rule[2] == 0 then return math.max(cents - rule[3] * qty, 0) end
  elseif kind == "floor" then
    return math.max(cents, rule[2] * qty)
  end
  return cents
end

local function discounted(rules, it, qty, member)
  local cents = it.price * qty
  for _, r in ipairs(rules) do cents = apply(r, it, qty, member, cents) end
  return cents
end

-- Items are numbered from 0 (their sku).
local function make_items(n, seed)
  local items = {}
  for k = 0, n - 1 do
    seed = next_rand(seed)
    items[k] = {sku = k, name = string.format("item%d", k), price = 100 + seed % 4900, cat = CATS[k % #CATS + 1]}
  end
  return items
end

local rules = {{"category", "food", 5}, {"category", "toys", 15}, {"bulk", 6, 4}, {"bulk", 10, 3},
  {"member", 2}, {"coupon", 7, 25}, {"category", "books", 8}, {"floor", 90}}
local n_items = 500
local items = make_items(n_items, 99)
local seed = 4242
local version, hits, misses, revenue = 0, 0, 0, 0
local cache = {}
local by_cat, by_item = {}, {}
for c = 1, #CATS do by_cat[c] = 0 end
for k = 0, n_items - 1 do by_item[k] = 0 end
for order = 0, 2799999 do
  if order > 0 and order % 250000 == 0 then
    -- New prices for some items: the cached prices of before no longer hold.
    for j = 1, 40 do
      seed = next_rand(seed)
      local it = items[seed % n_items]
      seed = next_rand(seed)
      items[it.sku] = {sku = it.sku, name = it.name, price = math.max(100, it.price + seed % 300 - 120), cat = it.cat}
    end
    version = version + 1
  end
  seed = next_rand(seed)
  local sku
  if seed % 3 == 0 then sku = seed % 60 else sku = seed % n_items end
  seed = next_rand(seed)
  local qty = 1 + seed % 12
  seed = next_rand(seed)
  local member = seed % 4 == 0
  local it = items[sku]
  local key = string.format("p:%d:%d:%d:%d", sku, qty, member and 1 or 0, version)
  local cents = cache[key]
  if cents then
    hits = hits + 1
  else
    cents = discounted(rules, it, qty, member)
    cache[key] = cents
    misses = misses + 1
  end
  revenue = revenue + cents
  local ci = sku % #CATS + 1
  by_cat[ci] = by_cat[ci] + cents
  by_item[sku] = by_item[sku] + cents
  if order % 400000 == 7 then
    print(string.format("order %d: %d x %s member %s -> %d", order, qty, it.name, tostring(member), cents))
  end
end
print(string.format("cache hits %d misses %d versions %d", hits, misses, version + 1))
print(string.format("revenue %d", revenue))
for k = 1, #CATS do print(string.format("  %s %d", CATS[k], by_cat[k])) end
local best = 0
for k = 1, n_items - 1 do
  if by_item[k] > by_item[best] then best = k end
end
print(string.format("best seller %s %d at %d", items[best].name, by_item[best], items[best].price))
