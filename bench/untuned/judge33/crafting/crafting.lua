-- A survival game's crafting store: players ask for tools and furniture,
-- build some for the shelves and break others down again. What is missing
-- is crafted from its recipe, whose inputs are taken from stock or crafted
-- in turn, down to raw materials that are gathered by hand.

local fmt = string.format
local floor, ceil = math.floor, math.ceil

-- Raw materials and the seconds one takes to gather.
local RAW = {{"wood", 2}, {"stone", 3}, {"iron_ore", 5}, {"copper_ore", 5},
             {"coal", 4}, {"sand", 1}, {"clay", 2}, {"fiber", 1}, {"leather", 6}}

local function R(out, makes, inputs, secs)
  return {out = out, makes = makes, inputs = inputs, secs = secs}
end

local RECIPES = {
  R("plank", 4, {{"wood", 1}}, 1),
  R("stick", 4, {{"plank", 2}}, 1),
  R("iron_ingot", 1, {{"iron_ore", 1}, {"coal", 1}}, 4),
  R("copper_ingot", 1, {{"copper_ore", 1}, {"coal", 1}}, 4),
  R("glass", 2, {{"sand", 3}, {"coal", 1}}, 3),
  R("brick", 4, {{"clay", 4}, {"coal", 1}}, 3),
  R("rope", 1, {{"fiber", 3}}, 2),
  R("gear", 1, {{"iron_ingot", 2}}, 3),
  R("wire", 3, {{"copper_ingot", 1}}, 2),
  R("nail", 8, {{"iron_ingot", 1}}, 1),
  R("strap", 2, {{"leather", 1}}, 1),
  R("handle", 1, {{"stick", 2}, {"strap", 1}}, 1),
  R("pickaxe", 1, {{"handle", 1}, {"iron_ingot", 3}}, 5),
  R("axe", 1, {{"handle", 1}, {"iron_ingot", 2}, {"stone", 1}}, 5),
  R("shovel", 1, {{"handle", 1}, {"iron_ingot", 1}}, 4),
  R("lantern", 1, {{"glass", 2}, {"iron_ingot", 1}, {"wire", 1}}, 4),
  R("chest", 1, {{"plank", 8}, {"nail", 4}}, 3),
  R("table", 1, {{"plank", 6}, {"stick", 4}, {"nail", 6}}, 4),
  R("chair", 1, {{"plank", 4}, {"stick", 2}, {"nail", 4}}, 3),
  R("door", 1, {{"plank", 6}, {"gear", 1}, {"nail", 6}}, 4),
  R("window", 1, {{"glass", 4}, {"plank", 2}, {"nail", 2}}, 3),
  R("furnace", 1, {{"brick", 12}, {"iron_ingot", 2}}, 8),
  R("cart", 1, {{"plank", 10}, {"gear", 4}, {"rope", 2}}, 8),
  R("bridge", 1, {{"plank", 20}, {"rope", 6}, {"nail", 16}}, 10),
  R("clock", 1, {{"gear", 6}, {"glass", 1}, {"wire", 2}, {"copper_ingot", 2}}, 12),
  R("circuit", 1, {{"wire", 6}, {"copper_ingot", 1}, {"glass", 1}}, 6),
  R("lamp_post", 1, {{"lantern", 1}, {"brick", 8}, {"circuit", 1}}, 6),
  R("workshop", 1, {{"table", 2}, {"chest", 2}, {"furnace", 1}, {"door", 1}, {"window", 2}}, 20),
  R("wagon", 1, {{"cart", 1}, {"strap", 4}, {"lantern", 2}}, 10),
}

local WANTED = {"pickaxe", "axe", "shovel", "lantern", "chest", "table", "chair", "door",
                "window", "furnace", "cart", "bridge", "clock", "circuit", "lamp_post",
                "workshop", "wagon", "rope", "gear", "nail", "handle"}

local recipe_of, gather_secs = {}, {}
for _, r in ipairs(RECIPES) do recipe_of[r.out] = r end
for _, p in ipairs(RAW) do gather_secs[p[1]] = p[2] end

local stock, gathered, crafted, salvaged = {}, {}, {}, {}
local counts = {uses = 0, builds = 0, salvages = 0, missed = 0}
local clock = 0

-- Takes qty of an item from stock, crafting or gathering what is missing.
local function obtain(name, qty)
  local have = stock[name] or 0
  if have >= qty then
    stock[name] = have - qty
    return
  end
  local missing = qty - have
  local r = recipe_of[name]
  if r == nil then
    gathered[name] = (gathered[name] or 0) + missing
    clock = clock + missing * gather_secs[name]
    stock[name] = 0
    return
  end
  local batches = ceil(missing / r.makes)
  for _, part in ipairs(r.inputs) do
    obtain(part[1], part[2] * batches)
  end
  crafted[name] = (crafted[name] or 0) + batches
  clock = clock + batches * r.secs
  stock[name] = batches * r.makes - missing
end

local function salvage(name)
  if (stock[name] or 0) < 1 then
    counts.missed = counts.missed + 1
    return
  end
  stock[name] = stock[name] - 1
  for _, part in ipairs(recipe_of[name].inputs) do
    stock[part[1]] = (stock[part[1]] or 0) + floor(part[2] / 2)
  end
  salvaged[name] = (salvaged[name] or 0) + 1
end

local seed = 4242
local function next_seed()
  seed = (seed * 16807) % 2147483647
  return seed
end

local names = {}
for _, p in ipairs(RAW) do names[#names + 1] = p[1] end
for _, r in ipairs(RECIPES) do names[#names + 1] = r.out end

local function sum_of(t)
  local total = 0
  for _, n in ipairs(names) do total = total + (t[n] or 0) end
  return total
end

local ORDERS = 1500000
for n = 1, ORDERS do
  local name = WANTED[next_seed() % #WANTED + 1]
  local qty = 1 + next_seed() % 4
  local pick = next_seed() % 20
  if pick < 12 then
    counts.uses = counts.uses + 1
    obtain(name, qty)
  elseif pick < 17 then
    counts.builds = counts.builds + 1
    obtain(name, qty)
    stock[name] = (stock[name] or 0) + qty
  else
    counts.salvages = counts.salvages + 1
    salvage(name)
  end
  if n % 150000 == 0 then
    print(fmt("after %d orders: clock %d s, crafted %d, gathered %d, in stock %d",
      n, clock, sum_of(crafted), sum_of(gathered), sum_of(stock)))
  end
end
print(fmt("orders: %d used, %d built, %d salvaged (%d found nothing)",
  counts.uses, counts.builds, counts.salvages, counts.missed))
print("raw materials gathered:")
for _, p in ipairs(RAW) do
  local g = gathered[p[1]] or 0
  print(fmt("  %s %d (%d s)", p[1], g, g * p[2]))
end
print("crafted batches, salvaged, left in stock:")
for _, r in ipairs(RECIPES) do
  print(fmt("  %s %d %d %d", r.out, crafted[r.out] or 0, salvaged[r.out] or 0, stock[r.out] or 0))
end
