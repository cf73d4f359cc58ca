-- Sales lines as CSV text ("region,product,qty,price"), made by a small
-- pseudo-random generator, then split into fields and totalled per region
-- and per product.
local function make_lines(n)
  local regions = {"north", "south", "east", "west", "central"}
  local products = {"apples", "pears", "plums", "figs", "dates", "limes", "kiwis", "grapes"}
  local lines = {}
  local seed = 7
  for i = 1, n do
    seed = (seed * 1109 + 12345) % 65536
    local r = regions[math.floor(seed / 256) % 5 + 1]
    seed = (seed * 1109 + 12345) % 65536
    local p = products[math.floor(seed / 128) % 8 + 1]
    seed = (seed * 1109 + 12345) % 65536
    local qty = 1 + math.floor(seed / 64) % 40
    seed = (seed * 1109 + 12345) % 65536
    local price = 50 + math.floor(seed / 32) % 950
    lines[#lines + 1] = r .. "," .. p .. "," .. qty .. "," .. price
  end
  return table.concat(lines, "\n")
end

local function find_total(totals, name)
  for i = 1, #totals do
    if totals[i].name == name then return i end
  end
  return nil
end

local function add_to(totals, name, qty, revenue)
  local at = find_total(totals, name)
  if not at then
    totals[#totals + 1] = {name = name, qty = qty, revenue = revenue}
  else
    local t = totals[at]
    t.qty = t.qty + qty
    t.revenue = t.revenue + revenue
  end
end

local function show(title, totals)
  print(title)
  for i = 1, #totals do
    local t = totals[i]
    print("  " .. t.name .. " qty " .. t.qty .. " revenue " .. t.revenue)
  end
end

local text = make_lines(100000)
local by_region, by_product = {}, {}
local count, all_qty, all_revenue = 0, 0, 0
for line in text:gmatch("[^\n]+") do
  local fields = {}
  for f in line:gmatch("[^,]+") do fields[#fields + 1] = f end
  local qty = tonumber(fields[3])
  local revenue = qty * tonumber(fields[4])
  add_to(by_region, fields[1], qty, revenue)
  add_to(by_product, fields[2], qty, revenue)
  count = count + 1
  all_qty = all_qty + qty
  all_revenue = all_revenue + revenue
end
print("lines " .. count .. " text length " .. #text)
show("by region", by_region)
show("by product", by_product)
print("total qty " .. all_qty .. " revenue " .. all_revenue)
