-- Orders joined to customers and products through an index kept in the
-- key-value store (the record's position under "c:<id>" and "p:<id>"),
-- then grouped two ways: totals per region and category as records in a
-- list, the slot of each key kept in the store and the record put back
-- with its ids grown in the round's own loop; and the order amounts of
-- each customer tier as lists kept in the store with st_lpush. The keys
-- are ordered by hand (an insertion sort on the totals) and printed.
local store = {}

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_customers(n, seed)
  local regions = {"north", "south", "east", "west", "central"}
  local tiers = {"gold", "silver", "bronze", "basic"}
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    local id = 1000 + i * 3 + seed % 3
    store["c:" .. id] = #out
    out[#out + 1] = {id = id, name = "cust" .. id, region = regions[seed % 5 + 1], tier = tiers[math.floor(seed / 5) % 4 + 1]}
  end
  return out
end

local function make_products(n, seed)
  local categories = {"tools", "garden", "kitchen", "toys", "books", "music", "sport"}
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    local id = 10 + i * 2 + seed % 2
    store["p:" .. id] = #out
    out[#out + 1] = {id = id, name = "item" .. id, category = categories[seed % 7 + 1], price = 5 + seed % 95}
  end
  return out
end

-- One order in twenty names a customer or a product that is not there.
local function make_orders(n, seed, customers, products)
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    local cid = (seed % 20 == 0) and 999 or customers[seed % #customers + 1].id
    seed = next_seed(seed)
    local pid = (seed % 20 == 0) and 9 or products[seed % #products + 1].id
    out[#out + 1] = {id = i + 1, customer = cid, product = pid, qty = 1 + math.floor(seed / 7) % 4}
  end
  return out
end

local function by_amount(totals)
  local out = {}
  for i = 1, #totals do
    local t = totals[i]
    out[#out + 1] = t
    local j = #out
    while j > 1 and out[j - 1].amount < t.amount do
      out[j] = out[j - 1]
      j = j - 1
    end
    out[j] = t
  end
  return out
end

local function id_check(ids)
  local s = 0
  for k = 1, #ids do s = (s * 31 + ids[k]) % 1000003 end
  return s
end

local function store_sum(key)
  local l = store[key] or {}
  local s = 0
  for k = 1, #l do s = s + l[k] end
  return s
end

local customers = make_customers(800, 17)
local products = make_products(150, 29)
local tiers = {"gold", "silver", "bronze", "basic"}
for round = 0, 7 do
  local orders = make_orders(250000, 101 + round * 7, customers, products)
  local totals = {}
  local by_customer = {}
  local unknown = 0
  for _, tier in ipairs(tiers) do store["tier:" .. tier] = {} end
  for i = 1, #orders do
    local o = orders[i]
    local ci = store["c:" .. o.customer] or -1
    local pi = store["p:" .. o.product] or -1
    if ci < 0 or pi < 0 then
      unknown = unknown + 1
    else
      local c = customers[ci + 1]
      local p = products[pi + 1]
      local amount = o.qty * p.price
      local key = c.region .. "/" .. p.category
      local skey = "slot:" .. round .. ":" .. key
      local slot = store[skey] or -1
      if slot < 0 then
        slot = #totals
        store[skey] = slot
        totals[#totals + 1] = {key = key, count = 0, amount = 0, ids = {}}
      end
      local t = totals[slot + 1]
      t.count = t.count + 1
      t.amount = t.amount + amount
      t.ids[#t.ids + 1] = o.id
      local ckey = "cust:" .. round .. ":" .. c.name
      local cslot = store[ckey] or -1
      if cslot < 0 then
        cslot = #by_customer
        store[ckey] = cslot
        by_customer[#by_customer + 1] = {key = c.name, count = 0, amount = 0, ids = {}}
      end
      local u = by_customer[cslot + 1]
      u.count = u.count + 1
      u.amount = u.amount + amount
      u.ids[#u.ids + 1] = o.id
      local tl = store["tier:" .. c.tier]
      tl[#tl + 1] = amount
    end
  end
  local ordered = by_amount(totals)
  print("round " .. round .. ": " .. #totals .. " groups, " .. unknown .. " orders without a match")
  for k = 1, 4 do
    local t = ordered[k]
    print("  " .. t.key .. " " .. t.count .. " orders " .. t.amount .. " check " .. id_check(t.ids))
  end
  local last = ordered[#ordered]
  print("  last " .. last.key .. " " .. last.count .. " " .. last.amount)
  local best = by_amount(by_customer)
  print("  " .. #by_customer .. " customers, first " .. best[1].key .. " " .. best[1].amount .. " check " .. id_check(best[1].ids) .. ", second " .. best[2].key .. " " .. best[2].amount)
  for _, tier in ipairs(tiers) do
    local l = store["tier:" .. tier]
    print("  " .. tier .. " " .. #l .. " " .. store_sum("tier:" .. tier))
  end
end
