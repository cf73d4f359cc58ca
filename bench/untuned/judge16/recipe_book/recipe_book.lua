-- A recipe book: recipes of ingredient lines with quantities in grams,
-- millilitres, pieces or spoons, scaled to the guests of each order,
-- adjusted by diet rules (closures over the lines), and totalled into a
-- weekly shopping list with costs and calories.

local function Item(name, unit, price, kcal) return {name = name, unit = unit, price = price, kcal = kcal} end
local function Line(item, qty) return {item = item, qty = qty} end
local function Qty(tag, n) return {tag = tag, n = n} end

-- Prices and calories per gram, millilitre or piece (indexed from 0).
local ITEMS = {
  [0] = Item("flour", "g", 0.0012, 3.64), Item("sugar", "g", 0.0015, 3.87),
  Item("butter", "g", 0.009, 7.17), Item("olive oil", "ml", 0.011, 8.84),
  Item("milk", "ml", 0.0011, 0.42), Item("oat milk", "ml", 0.0019, 0.45),
  Item("egg", "pc", 0.28, 72), Item("tomato", "pc", 0.35, 22),
  Item("onion", "pc", 0.2, 44), Item("garlic", "pc", 0.1, 4.5),
  Item("rice", "g", 0.0021, 3.6), Item("pasta", "g", 0.0018, 3.71),
  Item("cheese", "g", 0.014, 4.02), Item("tofu", "g", 0.006, 0.76),
  Item("chicken", "g", 0.009, 2.39), Item("beans", "g", 0.003, 3.47),
  Item("salt", "ml", 0.0005, 0), Item("pepper", "ml", 0.02, 2.5),
  Item("cream", "ml", 0.006, 3.4), Item("lemon", "pc", 0.45, 17),
  Item("carrot", "pc", 0.15, 25), Item("potato", "g", 0.0009, 0.77),
  Item("honey", "ml", 0.012, 4.2), Item("stock", "ml", 0.002, 0.1)
}
local NITEMS = 24
local SPOONABLE = {"olive oil", "salt", "pepper", "honey", "milk", "cream"}
local ADJECTIVES = {"Spicy", "Creamy", "Golden", "Rustic", "Sunday", "Quick", "Smoky", "Garden"}
local DISHES = {"soup", "bake", "stew", "pie", "risotto", "salad", "pancakes", "curry", "gratin", "tart"}

local function next_seed(s) return (s * 48271) % 2147483647 end

local function item_index(name)
  for i = 0, NITEMS - 1 do
    if ITEMS[i].name == name then return i end
  end
  return -1
end

local function spoonable(name)
  for i = 1, #SPOONABLE do
    if SPOONABLE[i] == name then return true end
  end
  return false
end

local function base_amount(q)
  if q.tag == "Grams" then return q.n
  elseif q.tag == "Millilitres" then return q.n
  elseif q.tag == "Pieces" then return q.n
  else return q.n * 15 end
end

local function scale_qty(q, f)
  if q.tag == "Grams" then return Qty("Grams", q.n * f)
  elseif q.tag == "Millilitres" then return Qty("Millilitres", q.n * f)
  elseif q.tag == "Pieces" then return Qty("Pieces", math.ceil(q.n * f))
  else return Qty("Spoons", math.ceil(q.n * f * 2) / 2) end
end

local function round(x) return math.floor(x + 0.5) end

local function qty_text(q)
  if q.tag == "Grams" then return string.format("%d g", round(q.n))
  elseif q.tag == "Millilitres" then return string.format("%d ml", round(q.n))
  elseif q.tag == "Pieces" then return string.format("%d x", q.n)
  else return string.format("%.1f tbsp", q.n) end
end

local function map(xs, f)
  local out = {}
  for i = 1, #xs do out[i] = f(xs[i]) end
  return out
end

local function make_recipes(count, seed)
  local recipes = {}
  local s = seed
  for r = 0, count - 1 do
    s = next_seed(s)
    local serves = 2 + s % 5
    s = next_seed(s)
    local want = 5 + s % 7
    local lines, used = {}, {}
    while #lines < want do
      s = next_seed(s)
      local it = s % NITEMS
      local taken = false
      for k = 1, #used do
        if used[k] == it then taken = true end
      end
      if not taken then
        used[#used + 1] = it
        local item = ITEMS[it]
        s = next_seed(s)
        local q
        if item.unit == "pc" then
          q = Qty("Pieces", 1 + s % 6)
        elseif item.unit == "g" then
          q = Qty("Grams", 50 + (s % 46) * 10)
        elseif spoonable(item.name) and s % 2 == 0 then
          q = Qty("Spoons", 1 + s % 4)
        else
          q = Qty("Millilitres", 100 + (s % 20) * 25)
        end
        lines[#lines + 1] = Line(it, q)
      end
    end
    local name = ADJECTIVES[r % #ADJECTIVES + 1] .. " " .. DISHES[math.floor(r / #ADJECTIVES) % #DISHES + 1]
    recipes[#recipes + 1] = {name = name, serves = serves, lines = lines}
  end
  return recipes, s
end

local recipes, seed = make_recipes(60, 31337)
local salt = item_index("salt")
-- Diet rules: each turns one line into another.
local swaps = {{item_index("butter"), item_index("olive oil")}, {item_index("milk"), item_index("oat milk")}, {item_index("chicken"), item_index("tofu")}, {item_index("cheese"), item_index("beans")}}
local function less_salt(ln)
  if ln.item == salt then return Line(ln.item, scale_qty(ln.qty, 0.5)) else return ln end
end
local function vegan(ln)
  for _, pair in ipairs(swaps) do
    if ln.item == pair[1] then return Line(pair[2], ln.qty) end
  end
  return ln
end
local function hearty(ln)
  if ITEMS[ln.item].unit == "g" then return Line(ln.item, scale_qty(ln.qty, 1.25)) else return ln end
end
local rules = {less_salt, vegan, hearty}
local rule_names = {"less salt", "vegan", "hearty"}

local orders = 300000
local per_week = 25000
local totals = {}
for i = 0, NITEMS - 1 do totals[i] = 0 end
local week_cost, week_kcal, all_cost = 0, 0, 0
local o = 0
while o < orders do
  seed = next_seed(seed)
  local recipe = recipes[seed % #recipes + 1]
  seed = next_seed(seed)
  local guests = 1 + seed % 12
  seed = next_seed(seed)
  local mask = seed % 8
  local lines = map(recipe.lines, function(ln) return Line(ln.item, scale_qty(ln.qty, guests / recipe.serves)) end)
  local applied = {}
  for r = 0, #rules - 1 do
    if math.floor(mask / 2 ^ r) % 2 == 1 then
      lines = map(lines, rules[r + 1])
      applied[#applied + 1] = rule_names[r + 1]
    end
  end
  for j = 1, #lines do
    local ln = lines[j]
    local amount = base_amount(ln.qty)
    local item = ITEMS[ln.item]
    totals[ln.item] = totals[ln.item] + amount
    week_cost = week_cost + amount * item.price
    week_kcal = week_kcal + amount * item.kcal
  end
  if o % 37500 == 0 then
    print(string.format("order %d: %s for %d (%s)", o, recipe.name, guests, table.concat(applied, ", ")))
    for j = 1, #lines do
      print(string.format("  %s %s", qty_text(lines[j].qty), ITEMS[lines[j].item].name))
    end
  end
  o = o + 1
  if o % per_week == 0 then
    -- The week's five dearest items, by insertion into a short list.
    local top = {}
    for it = 0, NITEMS - 1 do
      local cost = totals[it] * ITEMS[it].price
      local pos = #top
      while pos > 0 and totals[top[pos]] * ITEMS[top[pos]].price < cost do
        pos = pos - 1
      end
      if pos < 5 then
        table.insert(top, pos + 1, it)
        if #top > 5 then top[6] = nil end
      end
    end
    local names = map(top, function(t) return string.format("%s %.2f", ITEMS[t].name, totals[t] * ITEMS[t].price) end)
    print(string.format("week %d: cost %.2f, kcal %.1f; %s", math.floor(o / per_week), week_cost, week_kcal, table.concat(names, ", ")))
    all_cost = all_cost + week_cost
    week_cost, week_kcal = 0, 0
    for i = 0, NITEMS - 1 do totals[i] = 0 end
  end
end
print(string.format("%d orders, cost %.2f", orders, all_cost))
