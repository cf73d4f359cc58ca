-- Three tables joined on keys: order lines name an order and a product,
-- orders name a customer. Each line's kind is a variant (a sale, a refund,
-- a gift) taken apart by match. Index lists (the position at each id, -1
-- where there is none) make the join; the totals per region and per month
-- are records put back with their lists grown in the program's own loop,
-- the region's found by a walk, the month's at its number. The regions are
-- ordered by hand (an insertion sort by their net).
local function next_seed(s) return (s * 16807) % 2147483647 end

local function index_by_id(records, size)
  local idx = {}
  for i = 0, size - 1 do idx[i] = -1 end
  for i = 1, #records do idx[records[i].id] = i end
  return idx
end

local function make_customers(n, seed)
  local regions = {"alpine", "coast", "lakes", "plains", "valley", "delta", "hills"}
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    out[#out + 1] = {id = 3 * i + 1, name = "buyer" .. i, region = regions[seed % 7 + 1]}
  end
  return out
end

local function make_products(n, seed)
  local categories = {"fruit", "bread", "dairy", "meat", "drinks"}
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    out[#out + 1] = {id = 2 * i + 1, name = "prod" .. i, category = categories[seed % 5 + 1], price = 1 + seed % 30}
  end
  return out
end

local function make_orders(n, seed, ncust)
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    out[#out + 1] = {id = i + 1, customer = 3 * (seed % ncust) + 1, month = math.floor(seed / 11) % 12}
  end
  return out
end

local function make_lines(n, seed, norders, nprod)
  local out = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    local order = 1 + seed % norders
    seed = next_seed(seed)
    local product = 2 * (seed % (nprod + 4)) + 1
    local pick = math.floor(seed / 13) % 10
    local kind
    if pick < 7 then kind = {tag = "Sale", q = 1 + seed % 6}
    elseif pick < 9 then kind = {tag = "Refund", q = 1 + seed % 2}
    else kind = {tag = "Gift"} end
    out[#out + 1] = {order = order, product = product, kind = kind}
  end
  return out
end

local function value_of(kind, price)
  if kind.tag == "Sale" then return kind.q * price
  elseif kind.tag == "Refund" then return 0 - kind.q * price
  else return 0 end
end

local function net(r) return r.sales - r.refunds end

local function by_net(regs)
  local out = {}
  for i = 1, #regs do
    local r = regs[i]
    out[#out + 1] = r
    local j = #out
    while j > 1 and net(out[j - 1]) < net(r) do
      out[j] = out[j - 1]
      j = j - 1
    end
    out[j] = r
  end
  return out
end

local function check(xs)
  local s = 7
  for k = 1, #xs do s = (s * 17 + xs[k]) % 999983 end
  return s
end

local customers = make_customers(900, 5)
local products = make_products(200, 9)
local cidx = index_by_id(customers, 3 * 900 + 1)
local pidx = index_by_id(products, 2 * 204 + 1)
for round = 0, 11 do
  local orders = make_orders(20000, 41 + round, #customers)
  local oidx = index_by_id(orders, 20001)
  local lines = make_lines(120000, 77 + round * 3, 20000, 200)
  local regs = {}
  local months = {}
  for m = 0, 11 do months[m] = {lines = 0, net = 0, orders = {}} end
  local skipped = 0
  for i = 1, #lines do
    local line = lines[i]
    local pi = pidx[line.product] or -1
    if pi < 0 then
      skipped = skipped + 1
    else
      local o = orders[oidx[line.order]]
      local c = customers[cidx[o.customer]]
      local p = products[pi]
      local value = value_of(line.kind, p.price)
      local found = -1
      local j = 1
      while found < 0 and j <= #regs do
        if regs[j].key == c.region then found = j end
        j = j + 1
      end
      if found < 0 then
        regs[#regs + 1] = {key = c.region, sales = 0, refunds = 0, gifts = 0, buyers = {}}
        found = #regs
      end
      local r = regs[found]
      local tag = line.kind.tag
      if tag == "Sale" then
        r.sales = r.sales + value
        r.buyers[#r.buyers + 1] = c.id
      elseif tag == "Refund" then
        r.refunds = r.refunds - value
      else
        r.gifts = r.gifts + 1
      end
      local m = months[o.month]
      m.lines = m.lines + 1
      m.net = m.net + value
      m.orders[#m.orders + 1] = o.id
    end
  end
  print("round " .. round .. ": " .. #regs .. " regions, " .. skipped .. " lines of unknown products")
  for _, r in ipairs(by_net(regs)) do
    print("  " .. r.key .. " net " .. net(r) .. " sales " .. r.sales .. " refunds " .. r.refunds .. " gifts " .. r.gifts .. " buyers " .. #r.buyers .. " check " .. check(r.buyers))
  end
  local busiest = 0
  for k = 1, 11 do
    if months[k].net > months[busiest].net then busiest = k end
  end
  local mb = months[busiest]
  print("  busiest month " .. (busiest + 1) .. ": " .. mb.lines .. " lines, net " .. mb.net .. " check " .. check(mb.orders))
end
