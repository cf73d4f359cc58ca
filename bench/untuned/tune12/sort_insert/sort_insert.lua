-- Shop orders of each day put in order by insertion and selection sorts.
local NAMES = {"mira", "otto", "anna", "bert", "carl", "dora", "emil", "fenna", "gus", "hana", "ivo", "jula"}
local ITEMS = {"tea", "soap", "rice", "bread", "milk", "eggs", "salt", "oil", "jam", "flour", "beans", "nuts", "figs", "kale"}
local LETTERS = "abcdefghijklmnopqrstuvwxyz"

local function next_seed(s) return (s * 16807) % 2147483647 end

local function name_before(a, b)
  local i = 1
  while i <= #a and i <= #b do
    local ca = string.find(LETTERS, string.sub(a, i, i), 1, true)
    local cb = string.find(LETTERS, string.sub(b, i, i), 1, true)
    if ca ~= cb then return ca < cb end
    i = i + 1
  end
  return #a < #b
end

local function copy(xs)
  local c = {}
  for q = 1, #xs do c[q] = xs[q] end
  return c
end

local function sort_by_amount(xs)
  xs = copy(xs)
  local i = 2
  while i <= #xs do
    local x = xs[i]
    local j = i - 1
    while j >= 1 and xs[j].amount > x.amount do
      xs[j + 1] = xs[j]
      j = j - 1
    end
    xs[j + 1] = x
    i = i + 1
  end
  return xs
end

local function sort_by_customer(xs)
  xs = copy(xs)
  local i = 2
  while i <= #xs do
    local x = xs[i]
    local j = i
    while j > 1 and name_before(x.customer, xs[j - 1].customer) do
      xs[j] = xs[j - 1]
      j = j - 1
    end
    xs[j] = x
    i = i + 1
  end
  return xs
end

local function sort_rows(rows)
  local n = #rows
  local i = 1
  while i < n do
    local best = i
    local j = i + 1
    while j <= n do
      if rows[j].count > rows[best].count or (rows[j].count == rows[best].count and rows[j].total > rows[best].total) then
        best = j
      end
      j = j + 1
    end
    if best ~= i then
      rows[i], rows[best] = rows[best], rows[i]
    end
    i = i + 1
  end
  return rows
end

local seed = 3012027
local check = 0
local biggest = 0
for day = 0, 399 do
  local orders = {}
  local rows = {}
  for q = 1, #ITEMS do rows[q] = {item = ITEMS[q], count = 0, total = 0} end
  local count = 300 + day % 100
  for k = 0, count - 1 do
    seed = next_seed(seed)
    local amount = 100 + seed % 9000
    seed = next_seed(seed)
    local who = NAMES[seed % 12 + 1]
    orders[#orders + 1] = {id = day * 1000 + k, amount = amount, customer = who}
    seed = next_seed(seed)
    local at = seed % 14 + 1
    local r = rows[at]
    rows[at] = {item = r.item, count = r.count + 1, total = r.total + amount}
  end
  local kept = orders
  local by_amount = sort_by_amount(orders)
  local by_who = sort_by_customer(by_amount)
  local top = sort_rows(rows)
  for k = 1, #by_amount do
    check = (check * 3 + by_amount[k].id % 1000 + by_who[k].id % 997) % 1000003
  end
  if by_amount[#by_amount].amount > biggest then biggest = by_amount[#by_amount].amount end
  if day % 100 == 0 then
    print(string.format("day %d: %d orders, first kept %d, smallest %d, first customer %s %d, best seller %s %d, least %s %d",
      day, #kept, kept[1].id, by_amount[1].amount, by_who[1].customer, by_who[1].id, top[1].item, top[1].count, top[14].item, top[14].count))
  end
end
print(string.format("biggest %d, check %d", biggest, check))
