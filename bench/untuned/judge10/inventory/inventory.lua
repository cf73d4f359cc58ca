-- Warehouse inventory: makes a stock list of items, plays a day's worth of
-- sales, restocks and price changes against it, then sorts the stock by
-- several keys and reports totals per category.

local syllables = { "ka", "lo", "mi", "ne", "ru", "ta", "vo", "zi", "be", "do", "fa", "gu" }
local categories = { "tools", "garden", "kitchen", "toys", "paint", "lamps" }

local function next_rand(s) return (s * 16807) % 2147483647 end

local function make_stock(n, seed)
  local items = {}
  local s = seed
  for i = 0, n - 1 do
    local name = ""
    for k = 1, 3 do
      s = next_rand(s)
      name = name .. syllables[s % #syllables + 1]
    end
    s = next_rand(s)
    local cat = categories[s % #categories + 1]
    s = next_rand(s)
    local shelf = s % 40
    s = next_rand(s)
    local qty = s % 200
    s = next_rand(s)
    local price = 1 + s % 999
    items[#items + 1] = { id = i, name = name, category = cat, shelf = shelf, qty = qty, price = price }
  end
  return items, s
end

local function make_moves(n, count, seed)
  local moves = {}
  local s = seed
  for i = 1, n do
    s = next_rand(s)
    local kind = s % 10
    s = next_rand(s)
    local which = s % count
    s = next_rand(s)
    local amount = 1 + s % 30
    local mv
    if kind < 6 then mv = { "sell", which, amount }
    elseif kind < 8 then mv = { "restock", which, amount * 3 }
    elseif kind < 9 then mv = { "reprice", which, amount }
    else mv = { "count", which } end
    moves[#moves + 1] = mv
  end
  return moves, s
end

local function copy_item(it)
  return { id = it.id, name = it.name, category = it.category, shelf = it.shelf, qty = it.qty, price = it.price }
end

-- Applies the moves in order; a sale larger than the stock is refused.
local function apply_moves(items, moves)
  local stock = {}
  for i, it in ipairs(items) do stock[i] = copy_item(it) end
  local sold, refused, counted = 0, 0, 0
  for _, mv in ipairs(moves) do
    local kind, it = mv[1], stock[mv[2] + 1]
    if kind == "sell" then
      local n = mv[3]
      if it.qty >= n then
        it.qty = it.qty - n
        sold = sold + n * it.price
      else
        refused = refused + 1
      end
    elseif kind == "restock" then
      it.qty = it.qty + mv[3]
    elseif kind == "reprice" then
      local delta = it.price * (mv[3] - 15) / 100
      if delta >= 0 then delta = math.floor(delta) else delta = math.ceil(delta) end
      it.price = math.max(1, it.price + delta)
    else
      counted = counted + it.qty
    end
  end
  return stock, sold, refused, counted
end

local function quicksort(xs, less)
  if #xs < 2 then return xs end
  local pivot = xs[math.floor(#xs / 2) + 1]
  local lo, same, hi = {}, {}, {}
  for _, x in ipairs(xs) do
    if less(x, pivot) then lo[#lo + 1] = x
    elseif less(pivot, x) then hi[#hi + 1] = x
    else same[#same + 1] = x end
  end
  local out = {}
  for _, x in ipairs(quicksort(lo, less)) do out[#out + 1] = x end
  for _, x in ipairs(same) do out[#out + 1] = x end
  for _, x in ipairs(quicksort(hi, less)) do out[#out + 1] = x end
  return out
end

local function by_category_value(a, b)
  if a.category ~= b.category then return a.category < b.category end
  local va, vb = a.qty * a.price, b.qty * b.price
  if va ~= vb then return va > vb end
  if a.name ~= b.name then return a.name < b.name end
  return a.id < b.id
end

local function by_shelf_qty(a, b)
  if a.shelf ~= b.shelf then return a.shelf < b.shelf end
  if a.qty ~= b.qty then return a.qty < b.qty end
  return a.id < b.id
end

local function by_name_price(a, b)
  if a.name ~= b.name then return a.name < b.name end
  if a.price ~= b.price then return a.price > b.price end
  return a.id < b.id
end

local function order_check(xs)
  local c = 0
  for _, it in ipairs(xs) do c = (c * 31 + it.id) % 1000003 end
  return c
end

local function category_report(sorted)
  local lines = {}
  local i = 1
  while i <= #sorted do
    local cat = sorted[i].category
    local count, units, value = 0, 0, 0
    while i <= #sorted and sorted[i].category == cat do
      units = units + sorted[i].qty
      value = value + sorted[i].qty * sorted[i].price
      count = count + 1
      i = i + 1
    end
    lines[#lines + 1] = string.format("%s: %d items, %d units, value %d", cat, count, units, value)
  end
  return lines
end

local rounds = 20
local total_sold, check = 0, 0
local seed = 777
for r = 0, rounds - 1 do
  local items, moves, stock, sold, refused, counted
  items, seed = make_stock(1500, seed)
  moves, seed = make_moves(6000, #items, seed)
  stock, sold, refused, counted = apply_moves(items, moves)
  local a = quicksort(stock, by_category_value)
  local b = quicksort(stock, by_shelf_qty)
  local c = quicksort(stock, by_name_price)
  total_sold = total_sold + sold
  check = (check * 7 + order_check(a) + order_check(b) + order_check(c)) % 1000003
  if r == 0 or r == rounds - 1 then
    print("round " .. r .. ": sold " .. sold .. ", refused " .. refused .. ", counted " .. counted)
    print("  orders " .. order_check(a) .. " " .. order_check(b) .. " " .. order_check(c))
    print("  top " .. a[1].name .. " " .. a[1].qty .. "x" .. a[1].price .. ", first by name " .. c[1].name .. " " .. c[1].id)
  end
  if r == rounds - 1 then
    for _, line in ipairs(category_report(a)) do print("  " .. line) end
  end
end
print("rounds " .. rounds .. ", sold in all " .. total_sold .. ", checksum " .. check)
