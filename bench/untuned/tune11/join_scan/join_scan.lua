-- Orders joined to customers and products through index lists, each order
-- holding the customer's id, its month and a list of lines whose kind is a
-- sale, a return or a gift. The lines are grouped under a text key made
-- from the customer's city and the product's brand: the loop scans the
-- groups comparing keys (the whole list, as the tovu program does) and
-- appends a new group when none has it. A group holds its statistics and a
-- list of per-month amounts, changed in place. Each round orders the
-- groups by their net with a selection sort that swaps records.
local CITIES = {"Oslo", "Lima", "Kyiv", "Pune", "Baku", "Cork", "Nice", "Graz", "Bonn", "Riga", "Linz", "Turku"}
local BRANDS = {"acme", "bolt", "crux", "dyna", "echo", "flux", "gala", "hexa", "ion"}

local floor = math.floor
local function next_seed(s) return (s * 16807) % 2147483647 end

-- idx[id + 1] holds the 0-based position, -1 where there is none.
local function index_of(records, top)
  local idx = {}
  for i = 1, top do idx[i] = -1 end
  for i = 1, #records do idx[records[i].id + 1] = i - 1 end
  return idx
end

local function months_of_zero()
  local ms = {}
  for m = 1, 12 do ms[m] = 0 end
  return ms
end

local function by_net(groups)
  local out = {}
  for i = 1, #groups do out[i] = groups[i] end
  for i = 1, #out - 1 do
    local top = i
    for j = i + 1, #out do
      if out[j].stats.net > out[top].stats.net then top = j end
    end
    out[i], out[top] = out[top], out[i]
  end
  return out
end

local seed = 77
local customers = {}
for i = 0, 2499 do
  seed = next_seed(seed)
  customers[#customers + 1] = {id = 20 + i * 3, name = "c" .. i, city = CITIES[seed % #CITIES + 1]}
end
local products = {}
for i = 0, 699 do
  seed = next_seed(seed)
  products[#products + 1] = {id = 7 + i * 2, brand = BRANDS[seed % #BRANDS + 1], price = 2 + floor(seed / 9) % 120}
end
local cidx = index_of(customers, 20 + 2500 * 3)
local pidx = index_of(products, 7 + 700 * 2)
local all_net = 0
for round = 0, 19 do
  local orders = {}
  for n = 0, 11999 do
    seed = next_seed(seed)
    local cust = customers[seed % #customers + 1].id
    local month = floor(seed / 13) % 12
    seed = next_seed(seed)
    local count = 1 + seed % 5
    local lines = {}
    for k = 1, count do
      seed = next_seed(seed)
      local prod = products[seed % #products + 1].id
      local q = 1 + floor(seed / 7) % 8
      local r = floor(seed / 11) % 12
      local kind
      if r == 0 then kind = {tag = "return", q = q} elseif r == 1 then kind = {tag = "gift"} else kind = {tag = "sale", q = q} end
      lines[#lines + 1] = {product = prod, kind = kind}
    end
    orders[#orders + 1] = {id = n, customer = cust, month = month, lines = lines}
  end
  local groups = {}
  for oi = 1, #orders do
    local o = orders[oi]
    local c = customers[cidx[o.customer + 1] + 1]
    for li = 1, #o.lines do
      local line = o.lines[li]
      local p = products[pidx[line.product + 1] + 1]
      local key = c.city .. " " .. p.brand
      local at = -1
      for j = 1, #groups do
        if groups[j].key == key then at = j end
      end
      if at < 0 then
        groups[#groups + 1] = {key = key, stats = {lines = 0, sold = 0, returned = 0, gifts = 0, net = 0, months = months_of_zero()}}
        at = #groups
      end
      local s = groups[at].stats
      local kind = line.kind
      s.lines = s.lines + 1
      if kind.tag == "sale" then
        s.sold = s.sold + kind.q
        s.net = s.net + kind.q * p.price
        s.months[o.month + 1] = s.months[o.month + 1] + kind.q * p.price
      elseif kind.tag == "return" then
        s.returned = s.returned + kind.q
        s.net = s.net - kind.q * p.price
        s.months[o.month + 1] = s.months[o.month + 1] - kind.q * p.price
      else
        s.gifts = s.gifts + 1
      end
    end
  end
  local ranked = by_net(groups)
  print("round " .. round .. ": " .. #groups .. " groups")
  for k = 1, 5 do
    local s = ranked[k].stats
    print(string.format("  %s: %d lines, sold %d, returned %d, gifts %d, net %d, march %d, december %d",
      ranked[k].key, s.lines, s.sold, s.returned, s.gifts, s.net, s.months[3], s.months[12]))
  end
  local net = 0
  for k = 1, #ranked do net = net + ranked[k].stats.net end
  print("  net " .. net .. ", lowest " .. ranked[#ranked].key)
  all_net = all_net + net
end
print("all rounds " .. all_net)
