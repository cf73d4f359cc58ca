-- Orders joined to customers and products through index lists, an order
-- holding the customer's id, its month and its lines. Each order's line
-- amounts are made first. The lines are grouped under a text key made from
-- the customer's tier and the product's category, whose group's position
-- is kept in a table under a key naming the round; a missing one is
-- appended. A group holds its totals: a list of per-month amounts and a
-- list of counts per quantity, changed in place. The report is ordered
-- with a selection sort that swaps group records.
local TIERS = {"gold", "silver", "bronze", "basic", "trial"}
local CATEGORIES = {"tools", "garden", "kitchen", "toys", "books", "music", "sport", "food", "paint", "games"}

local floor = math.floor
local function next_seed(s) return (s * 16807) % 2147483647 end

local function index_of(records, top)
  local idx = {}
  for i = 1, top do idx[i] = -1 end
  for i = 1, #records do idx[records[i].id + 1] = i - 1 end
  return idx
end

local function zeros(n)
  local out = {}
  for i = 1, n do out[i] = 0 end
  return out
end

local function add_to(groups, at, month, qty, amount)
  local t = groups[at + 1].totals
  t.months[month + 1] = t.months[month + 1] + amount
  t.sizes[qty] = t.sizes[qty] + 1
  t.orders = t.orders + 1
  t.amount = t.amount + amount
end

local function select_sort(groups)
  local gs = {}
  for i = 1, #groups do gs[i] = groups[i] end
  for i = 1, #gs do
    local top = i
    for j = i + 1, #gs do
      if gs[j].totals.amount > gs[top].totals.amount then top = j end
    end
    gs[i], gs[top] = gs[top], gs[i]
  end
  return gs
end

local store = {}
local seed = 4711
local customers = {}
for i = 0, 2999 do
  seed = next_seed(seed)
  customers[#customers + 1] = {id = i * 2 + 1, name = "cust" .. i, tier = TIERS[seed % #TIERS + 1]}
end
local products = {}
for i = 0, 499 do
  seed = next_seed(seed)
  products[#products + 1] = {id = i * 4 + 3, name = "prod" .. i, category = CATEGORIES[seed % #CATEGORIES + 1], price = 5 + floor(seed / 10) % 90}
end
local cidx = index_of(customers, 3000 * 2 + 1)
local pidx = index_of(products, 500 * 4 + 3)
for round = 0, 47 do
  local orders = {}
  for n = 0, 9999 do
    seed = next_seed(seed)
    local cust = customers[seed % #customers + 1].id
    local month = floor(seed / 3) % 12
    seed = next_seed(seed)
    local lines = {}
    for k = 0, seed % 6 do
      lines[#lines + 1] = {product = products[(seed + k * 37) % #products + 1].id, qty = 1 + (floor(seed / 5) + k) % 8}
    end
    orders[#orders + 1] = {id = n, customer = cust, month = month, lines = lines}
  end
  local groups = {}
  for oi = 1, #orders do
    local o = orders[oi]
    local c = customers[cidx[o.customer + 1] + 1]
    local amounts = {}
    for li = 1, #o.lines do
      local l = o.lines[li]
      amounts[li] = l.qty * products[pidx[l.product + 1] + 1].price
    end
    for li = 1, #o.lines do
      local line = o.lines[li]
      local p = products[pidx[line.product + 1] + 1]
      local key = c.tier .. "+" .. p.category
      local skey = "group:" .. round .. ":" .. key
      local at = store[skey]
      if at == nil then
        at = #groups
        store[skey] = at
        groups[#groups + 1] = {key = key, name = c.tier .. " buying " .. p.category,
          totals = {orders = 0, amount = 0, months = zeros(12), sizes = zeros(8)}}
      end
      add_to(groups, at, o.month, line.qty, amounts[li])
    end
  end
  local ranked = select_sort(groups)
  print("round " .. round .. ": " .. #orders .. " orders in " .. #ranked .. " groups")
  for k = 1, 3 do
    local t = ranked[k].totals
    print(string.format("  %s: %d lines, %d in all, %d in june", ranked[k].name, t.orders, t.amount, t.months[6]))
  end
  print("  sizes of the first: " .. table.concat(ranked[1].totals.sizes, " "))
  local all = 0
  for k = 1, #ranked do all = all + ranked[k].totals.amount end
  print("  all: " .. all .. ", last " .. ranked[#ranked].name)
end
