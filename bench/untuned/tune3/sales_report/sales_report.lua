-- A sales report: orders joined to customers (a table keyed by id) and to
-- products (found in their list by id), totals grouped by region and by
-- product, the groups sorted by total with an order function and printed.
local function nxt(s) return (s * 16807) % 2147483647 end
local function fmt(x) return string.format("%d", x) end
local function real(x) return string.format("%.6f", x) end

local function pad(n)
  if n < 10 then return "00" .. fmt(n) elseif n < 100 then return "0" .. fmt(n) else return fmt(n) end
end

local function make_customers(n)
  local regions = {"north", "south", "east", "west", "centre", "coast"}
  local out, seed = {}, 99
  for i = 0, n - 1 do
    seed = nxt(seed)
    out[#out + 1] = {id = "C" .. pad(i), name = "cust" .. fmt(i), region = regions[seed % 6 + 1]}
  end
  return out
end

local function make_products(n)
  local out, seed = {}, 7
  for i = 0, n - 1 do
    seed = nxt(seed)
    out[#out + 1] = {id = "P" .. pad(i), name = "item" .. fmt(i), price = 1 + (seed % 4000) / 100}
  end
  return out
end

local function make_orders(n, ncust, nprod)
  local out, seed = {}, 12345
  for i = 0, n - 1 do
    seed = nxt(seed); local c = seed % ncust
    seed = nxt(seed); local p = seed % nprod
    seed = nxt(seed)
    out[#out + 1] = {customer = "C" .. pad(c), product = "P" .. pad(p), qty = 1 + seed % 9}
  end
  return out
end

local function find(list, f)
  for i = 1, #list do if f(list[i]) then return list[i] end end
  return nil
end

local function find_row(rows, key)
  local at = -1
  for i = 1, #rows do if rows[i][1] == key then at = i end end
  return at
end

local function add_to(rows, key, amount)
  local at = find_row(rows, key)
  if at < 0 then rows[#rows + 1] = {key, amount, 1}; return rows end
  local row = rows[at]
  rows[at] = {key, row[2] + amount, row[3] + 1}
  return rows
end

local function insert_sorted(rows, before)
  local out = {}
  for i = 1, #rows do
    out[#out + 1] = rows[i]
    local j = #out
    while j > 1 and before(out[j], out[j - 1]) do
      out[j - 1], out[j] = out[j], out[j - 1]
      j = j - 1
    end
  end
  return out
end

local function report(title, rows)
  local sorted = insert_sorted(rows, function(a, b) return a[2] > b[2] or (a[2] == b[2] and a[3] > b[3]) end)
  print(title .. " groups " .. fmt(#sorted))
  for i = 1, math.min(8, #sorted) do
    local r = sorted[i]
    print("  " .. r[1] .. " total " .. real(r[2]) .. " count " .. fmt(r[3]) .. " mean " .. real(r[2] / r[3]))
  end
end

local customers = make_customers(300)
local products = make_products(120)
local by_id = {}
for i = 1, #customers do by_id[customers[i].id] = customers[i] end
for rounds = 0, 59 do
  local orders = make_orders(6000, 300 + (rounds % 4) * 20, 120)
  local regions, rev, cnt = {}, {}, {}
  local by_product = {}
  local missing, grand = 0, 0
  for i = 1, #orders do
    local o = orders[i]
    local cust = by_id[o.customer]
    local prod = find(products, function(p) return p.id == o.product end)
    if cust == nil then
      missing = missing + 1
    else
      local amount = prod.price * o.qty
      grand = grand + amount
      local r = cust.region
      if cnt[r] == nil then regions[#regions + 1] = r; rev[r] = 0; cnt[r] = 0 end
      rev[r] = rev[r] + amount
      cnt[r] = cnt[r] + 1
      by_product = add_to(by_product, prod.name, amount)
    end
  end
  print("round " .. fmt(rounds) .. " orders " .. fmt(#orders) .. " missing " .. fmt(missing) .. " grand " .. real(grand))
  local rows = {}
  for i = 1, #regions do local k = regions[i]; rows[#rows + 1] = {k, rev[k], cnt[k]} end
  report("region", rows)
  report("product", by_product)
end
