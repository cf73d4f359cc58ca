-- Orders joined to customers and products kept as lists of records, each
-- found by its id through an index list. An order holds the ids and a list
-- of its line records. Each line is grouped under a text key made from the
-- customer's region and the product's category; the group is found by a
-- linear search on its key and appended when missing, then its totals
-- (count, units, amount and twelve month amounts) are changed in place.
-- The report is ordered with a selection sort that swaps group records.
local REGIONS = {"north", "south", "east", "west", "coast", "hills", "lakes", "plain"}
local CATEGORIES = {"tools", "garden", "kitchen", "toys", "books", "music", "sport", "food", "paint", "games", "bikes", "shoes"}

local floor = math.floor
local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_customers(n, seed)
  local out, id = {}, 100
  for i = 1, n do
    seed = next_seed(seed)
    id = id + 1 + seed % 3
    out[#out + 1] = {id = id, name = "cust" .. id, region = REGIONS[floor(seed / 3) % #REGIONS + 1]}
  end
  return out
end

local function make_products(n, seed)
  local out, id = {}, 5000
  for i = 1, n do
    seed = next_seed(seed)
    id = id + 1 + seed % 2
    out[#out + 1] = {id = id, name = "prod" .. id, category = CATEGORIES[floor(seed / 2) % #CATEGORIES + 1],
      price = 1 + floor(seed / 24) % 200}
  end
  return out
end

-- idx[id + 1] holds the 0-based position, -1 where no record has the id.
local function index_of(records)
  local idx = {}
  for i = 1, #records do
    local id = records[i].id
    while #idx < id do idx[#idx + 1] = -1 end
    idx[#idx + 1] = i - 1
  end
  return idx
end

local function make_orders(n, seed, customers, products)
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    local cust = customers[seed % #customers + 1].id
    local month = floor(seed / 7) % 12
    seed = next_seed(seed)
    local count = 1 + seed % 4
    local lines = {}
    for k = 1, count do
      seed = next_seed(seed)
      lines[#lines + 1] = {product = products[seed % #products + 1].id, qty = 1 + floor(seed / 5) % 6}
    end
    out[#out + 1] = {id = i, customer = cust, month = month, lines = lines}
  end
  return out
end

local function new_group(key, pos)
  local months = {}
  for m = 1, 12 do months[m] = 0 end
  return {key = key, pos = pos, totals = {count = 0, units = 0, amount = 0, months = months}}
end

local function add_line(groups, at, month, qty, amount)
  local t = groups[at + 1].totals
  t.months[month + 1] = t.months[month + 1] + amount
  t.count = t.count + 1
  t.units = t.units + qty
  t.amount = t.amount + amount
end

local function sort_by_amount(groups)
  local gs = {}
  for i = 1, #groups do gs[i] = groups[i] end
  for i = 1, #gs do
    local best = i
    for j = i + 1, #gs do
      if gs[j].totals.amount > gs[best].totals.amount then best = j end
    end
    if best ~= i then gs[i], gs[best] = gs[best], gs[i] end
  end
  return gs
end

local function best_month(months)
  local best = 1
  for m = 2, #months do
    if months[m] > months[best] then best = m end
  end
  return best - 1
end

local function check(g)
  local t, sum = g.totals, 0
  for m = 1, 12 do sum = sum + t.months[m] end
  if sum ~= t.amount then print("  months do not add up in " .. g.key) end
end

local customers = make_customers(2000, 7)
local products = make_products(600, 13)
local cidx = index_of(customers)
local pidx = index_of(products)
local seed, grand = 321, 0
for round = 0, 47 do
  seed = next_seed(seed + round)
  local orders = make_orders(12000, seed, customers, products)
  local groups, lines = {}, 0
  for oi = 1, #orders do
    local o = orders[oi]
    local c = customers[cidx[o.customer + 1] + 1]
    for li = 1, #o.lines do
      local line = o.lines[li]
      local p = products[pidx[line.product + 1] + 1]
      local key = c.region .. "/" .. p.category
      local found = nil
      for gi = 1, #groups do
        if groups[gi].key == key then found = groups[gi]; break end
      end
      if found == nil then
        found = new_group(key, #groups)
        groups[#groups + 1] = found
      end
      add_line(groups, found.pos, o.month, line.qty, line.qty * p.price)
      lines = lines + 1
    end
  end
  local sorted = sort_by_amount(groups)
  print("round " .. round .. ": " .. #orders .. " orders, " .. lines .. " lines, " .. #sorted .. " groups")
  for k = 1, 4 do
    local g = sorted[k]
    local t = g.totals
    local bm = best_month(t.months)
    print(string.format("  %s count %d units %d amount %d best month %d (%d)", g.key, t.count, t.units, t.amount, bm + 1, t.months[bm + 1]))
  end
  local last = sorted[#sorted]
  print(string.format("  last %s amount %d", last.key, last.totals.amount))
  local total = 0
  for k = 1, #sorted do check(sorted[k]) end
  for k = 1, #sorted do total = total + sorted[k].totals.amount end
  grand = grand + total
  print("  total " .. total)
end
print("grand " .. grand)
