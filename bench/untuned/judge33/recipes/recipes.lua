-- A recipe scaler for a family's meal plans. The recipe book is written
-- the way people write recipes ("1 1/2 cups plain flour", "250 g butter",
-- "3 eggs"); each week seven recipes are scaled to the number at the table,
-- written back in kitchen measures (cups, spoons, eighths), and what has to
-- be bought is summed in grams, millilitres' worth of weight, or pieces.

local fmt = string.format
local floor, ceil = math.floor, math.ceil

local function F(name, kind, density) return {name = name, kind = kind, density = density} end
local FOODS = {
  F("plain flour", "dry", 0.53), F("brown sugar", "dry", 0.83), F("white sugar", "dry", 0.85),
  F("rolled oats", "dry", 0.41), F("cocoa powder", "dry", 0.42), F("rice", "dry", 0.85),
  F("salt", "dry", 1.2), F("baking powder", "dry", 0.9), F("butter", "dry", 0.96),
  F("grated cheese", "dry", 0.45), F("milk", "wet", 1.03), F("water", "wet", 1),
  F("olive oil", "wet", 0.92), F("honey", "wet", 1.42), F("cream", "wet", 1.01),
  F("chicken broth", "wet", 1), F("tomato passata", "wet", 1.05), F("soy sauce", "wet", 1.15),
  F("eggs", "count", 0), F("onions", "count", 0), F("lemons", "count", 0),
  F("garlic", "count", 0), F("tomatoes", "count", 0), F("carrots", "count", 0),
}
local food_by_name = {}
for _, f in ipairs(FOODS) do food_by_name[f.name] = f end

-- Unit words, what they measure, and millilitres or grams in one.
local UNITS = {
  cup = {"volume", 236.588}, cups = {"volume", 236.588}, tbsp = {"volume", 14.7868},
  tablespoons = {"volume", 14.7868}, tsp = {"volume", 4.92892}, teaspoon = {"volume", 4.92892},
  ml = {"volume", 1}, l = {"volume", 1000}, floz = {"volume", 29.5735}, pint = {"volume", 473.176},
  g = {"weight", 1}, kg = {"weight", 1000}, oz = {"weight", 28.3495}, lb = {"weight", 453.592},
  cloves = {"count", 1},
}

local DRY_UNITS = {"cup", "cups", "tbsp", "tsp", "g", "oz", "tablespoons", "teaspoon", "kg", "lb"}
local WET_UNITS = {"cup", "ml", "l", "floz", "tbsp", "pint", "cups", "tsp"}
local FRACTIONS = {"1/2", "1/3", "2/3", "1/4", "3/4", "1/8", "3/8"}
local TITLES = {"stew", "pie", "soup", "bake", "salad", "curry", "bread", "cake", "pasta", "pilaf"}

local seed = 99991
local function next_seed()
  seed = (seed * 16807) % 2147483647
  return seed
end

-- A quantity as people write it, with the unit it goes with.
local function quantity_text(unit)
  local s = next_seed()
  if unit == "g" or unit == "ml" then return fmt("%d", 25 * (1 + s % 20)) end
  if unit == "kg" or unit == "l" then return fmt("1.%d", 1 + s % 9) end
  local pick = s % 4
  s = next_seed()
  if pick == 0 then
    return fmt("%d", 1 + s % 4)
  elseif pick == 1 then
    return FRACTIONS[s % #FRACTIONS + 1]
  elseif pick == 2 then
    return fmt("%d %s", 1 + s % 3, FRACTIONS[floor(s / 7) % #FRACTIONS + 1])
  else
    return fmt("%d.%d", 1 + s % 3, 1 + floor(s / 3) % 9)
  end
end

local function make_line()
  local food = FOODS[next_seed() % #FOODS + 1]
  local s = next_seed()
  if food.kind == "count" then
    local n = 1 + s % 5
    if food.name == "garlic" then return fmt("%d cloves garlic", n) end
    return fmt("%d %s", n, food.name)
  end
  local units = food.kind == "dry" and DRY_UNITS or WET_UNITS
  local unit = units[s % #units + 1]
  return quantity_text(unit) .. " " .. unit .. " " .. food.name
end

local function make_book(count)
  local book = {}
  for i = 0, count - 1 do
    local serves = 2 + next_seed() % 5
    local n = 6 + next_seed() % 7
    local lines = {}
    for j = 1, n do lines[j] = make_line() end
    book[i + 1] = {title = TITLES[i % #TITLES + 1] .. " no. " .. (i + 1), serves = serves, lines = lines}
  end
  return book
end

local function parse_number(word)
  local a, b = word:match("^(%d+)/(%d+)$")
  if a then return tonumber(a) / tonumber(b) end
  return tonumber(word)
end

-- "2 1/2 cups plain flour" -> kind, value, food name
local function parse_line(line)
  local words = {}
  for w in line:gmatch("%S+") do words[#words + 1] = w end
  local qty = parse_number(words[1])
  local at = 2
  if words[2]:find("^%d") then
    qty = qty + parse_number(words[2])
    at = 3
  end
  local kind, value = "pieces", qty
  local unit = UNITS[words[at]]
  if unit then
    if unit[1] == "volume" then kind, value = "volume", qty * unit[2]
    elseif unit[1] == "weight" then kind, value = "weight", qty * unit[2] end
    at = at + 1
  end
  return kind, value, table.concat(words, " ", at)
end

-- A quantity to the nearest eighth: "2", "1/3" is "3/8", "1 1/2".
local function eighths(x)
  local n8 = floor(x * 8 + 0.5)
  if n8 < 1 then n8 = 1 end
  local whole = floor(n8 / 8)
  local rest = n8 % 8
  local part
  if rest == 0 then part = ""
  elseif rest == 2 then part = "1/4"
  elseif rest == 4 then part = "1/2"
  elseif rest == 6 then part = "3/4"
  else part = fmt("%d/8", rest) end
  if whole == 0 then return part end
  if part == "" then return fmt("%d", whole) end
  return fmt("%d %s", whole, part)
end

local function two_decimals(x)
  local c = floor(x * 100 + 0.5)
  return fmt("%d.%02d", floor(c / 100), c % 100)
end

local function kitchen_text(kind, v, name)
  if kind == "volume" then
    if v >= 59 then return eighths(v / 236.588) .. " cups " .. name
    elseif v >= 14 then return eighths(v / 14.7868) .. " tbsp " .. name
    else return eighths(v / 4.92892) .. " tsp " .. name end
  elseif kind == "weight" then
    if v >= 1000 then return two_decimals(v / 1000) .. " kg " .. name end
    return fmt("%d g %s", floor(v / 5 + 0.5) * 5, name)
  else
    return fmt("%d %s", ceil(v), name)
  end
end

local WEEKS = 16000
local BOOK = 300

local book = make_book(BOOK)
local buy = {}
for _, f in ipairs(FOODS) do buy[f.name] = 0 end
local lines, chars, fractions = 0, 0, 0
for week = 1, WEEKS do
  for day = 0, 6 do
    local r = book[next_seed() % BOOK + 1]
    local people = 1 + next_seed() % 10
    local factor = people / r.serves
    for _, line in ipairs(r.lines) do
      local kind, v, name = parse_line(line)
      v = v * factor
      local food = food_by_name[name]
      if kind == "volume" then
        buy[name] = buy[name] + v * food.density
      else
        buy[name] = buy[name] + v
      end
      local text = kitchen_text(kind, v, name)
      chars = chars + #text
      if text:find("/", 1, true) then fractions = fractions + 1 end
      lines = lines + 1
    end
    if week == WEEKS and day == 0 then
      print(fmt("%s for %d (the book says %d):", r.title, people, r.serves))
      for _, line in ipairs(r.lines) do
        local kind, v, name = parse_line(line)
        print("  " .. line .. " -> " .. kitchen_text(kind, v * factor, name))
      end
    end
  end
  if week % 1000 == 0 then
    print(fmt("week %d: %d lines, %d characters, %d with fractions, flour %d g",
      week, lines, chars, fractions, floor(buy["plain flour"] + 0.5)))
  end
end
print("shopping over all weeks:")
for _, f in ipairs(FOODS) do
  local total = buy[f.name]
  if f.kind == "count" then
    print(fmt("  %s: %d pieces", f.name, ceil(total)))
  else
    print(fmt("  %s: %s kg", f.name, two_decimals(total / 1000)))
  end
end
