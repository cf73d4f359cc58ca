-- Orders joined to products by nested loops and to customers through lists
-- of order numbers kept in the key-value store (st_lpush under a key made
-- of the customer's id), then grouped with list_filter, list_map and sums
-- over records with closures: per region and line the orders are filtered
-- out of the joined list, their amounts mapped and added up, and the
-- groups ordered by picking the largest left each time. The report is
-- built as one text, line by line, and printed at the end of each round.
local store = {}
local function nxt(s) return (s * 16807) % 2147483647 end

local function make_customers(n, seed)
  local regions = {"north", "south", "east", "west"}
  local out = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    out[#out + 1] = {id = i + 1, name = "name" .. (i + 1), region = regions[seed % 4 + 1]}
  end
  return out
end

local function make_products(n, seed)
  local lines = {"food", "home", "play", "wear", "tech"}
  local out = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    out[#out + 1] = {id = 100 + i, line = lines[seed % 5 + 1], price = 5 + seed % 95}
  end
  return out
end

local function make_orders(n, seed, ncust, nprod)
  local states = {"paid", "paid", "paid", "open", "void"}
  local out = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    out[#out + 1] = {id = i, cust = 1 + seed % ncust, prod = 100 + math.floor(seed / 11) % nprod, qty = 1 + math.floor(seed / 3) % 6, status = states[math.floor(seed / 5) % 5 + 1]}
  end
  return out
end

local function list_filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end

local function list_map(xs, f)
  local out = {}
  for i = 1, #xs do out[i] = f(xs[i]) end
  return out
end

local function list_max(xs, d)
  if #xs == 0 then return d end
  local m = xs[1]
  for i = 2, #xs do if xs[i] > m then m = xs[i] end end
  return m
end

local function total_of(xs)
  local t = 0
  for i = 1, #xs do t = t + xs[i] end
  return t
end

local function product_of(products, id)
  for j = 1, #products do
    if products[j].id == id then return products[j] end
  end
  return nil
end

local function pad(t, n)
  local out = t
  while #out < n do out = out .. " " end
  return out
end

local function run_round(round, customers, products, orders)
  local key = "r" .. round
  for _, o in ipairs(orders) do
    local k = key .. ":" .. o.cust
    local l = store[k]
    if l == nil then l = {}; store[k] = l end
    l[#l + 1] = o.id
  end
  local joined = {}
  for _, c in ipairs(customers) do
    local l = store[key .. ":" .. c.id] or {}
    local n = #l
    for k = 1, n do
      local o = orders[(store[key .. ":" .. c.id])[k] + 1]
      if o.status == "paid" then
        local p = product_of(products, o.prod)
        joined[#joined + 1] = {order = o.id, name = c.name, region = c.region, line = p.line, amount = o.qty * p.price}
      end
    end
  end
  local groups = {}
  for _, region in ipairs({"north", "south", "east", "west"}) do
    local mine = list_filter(joined, function(j) return j.region == region end)
    for _, line in ipairs({"food", "home", "play", "wear", "tech"}) do
      local these = list_filter(mine, function(j) return j.line == line end)
      local amounts = list_map(these, function(j) return j.amount end)
      groups[#groups + 1] = {region .. "/" .. line, #these, total_of(amounts), list_max(amounts, 0)}
    end
  end
  local report = "round " .. round .. " paid " .. #joined .. "\n"
  local left = groups
  while #left > 0 do
    local best = left[1]
    for _, g in ipairs(left) do if g[3] > best[3] then best = g end end
    report = report .. pad(best[1], 12) .. string.format(" %d %d %d", best[2], best[3], best[4]) .. "\n"
    left = list_filter(left, function(g) return g[1] ~= best[1] end)
  end
  local big = list_filter(joined, function(j) return j.amount > 500 end)
  report = report .. "big " .. #big .. " sum " .. total_of(list_map(big, function(j) return j.amount end))
  print(report)
  return total_of(list_map(groups, function(g) return g[3] end))
end

local customers = make_customers(300, 5)
local products = make_products(80, 9)
local grand = 0
for round = 0, 5 do
  local orders = make_orders(120000, 77 + round * 5, #customers, #products)
  grand = grand + run_round(round, customers, products, orders)
end
print("grand " .. grand)
