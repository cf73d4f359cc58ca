-- A game's crafting store: raw materials are gathered, recipes build items
-- from other items (up to four levels deep), and random orders use, build
-- or salvage items. Stock, counters and the clock live in the store.
local RAW = {"wood", "stone", "iron", "copper", "coal", "clay", "wool", "sand", "herb"}
local LEVEL_SIZES = {10, 9, 6, 4}
local ORDERS = 1500000
local CHECK_EVERY = 150000

local store = {}
local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end
local function st_add(k, n) local v = (store[k] or 0) + n; store[k] = v; return v end

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_recipes()
  local seed = 12345
  local recipes = {}
  local names_by_level = {RAW}
  for level = 1, #LEVEL_SIZES do
    local here = {}
    for k = 0, LEVEL_SIZES[level] - 1 do
      local name = "item" .. level .. "_" .. k
      seed = next_seed(seed)
      local n_inputs = 2 + seed % 2
      local inputs = {}
      for j = 0, n_inputs - 1 do
        seed = next_seed(seed)
        local from
        if j == 0 then from = level - 1 else from = seed % level end
        local pool = names_by_level[from + 1]
        seed = next_seed(seed)
        local item = pool[seed % #pool + 1]
        seed = next_seed(seed)
        inputs[#inputs + 1] = {item = item, count = 1 + seed % 3}
      end
      seed = next_seed(seed)
      recipes[#recipes + 1] = {name = name, inputs = inputs, makes = 1 + seed % 2, level = level}
      here[#here + 1] = name
    end
    names_by_level[#names_by_level + 1] = here
  end
  return recipes
end

local RECIPES = make_recipes()

local function find_recipe(name)
  for i = 1, #RECIPES do
    if RECIPES[i].name == name then return RECIPES[i] end
  end
  return nil
end

local function take(name, n)
  local have = st_get("stock:" .. name, 0)
  if have < n then
    local missing = n - have
    local r = find_recipe(name)
    if r == nil then
      st_add("gathered:" .. name, missing)
      st_add("stock:" .. name, missing)
      st_add("clock", 1)
    else
      local times = math.ceil(missing / r.makes)
      for i = 1, #r.inputs do
        local ing = r.inputs[i]
        take(ing.item, ing.count * times)
      end
      st_add("stock:" .. name, times * r.makes)
      st_add("crafted:" .. name, times)
      st_add("clock", r.level * times)
    end
  end
  st_add("stock:" .. name, 0 - n)
end

local function build(r)
  for i = 1, #r.inputs do
    local ing = r.inputs[i]
    take(ing.item, ing.count)
  end
  st_add("stock:" .. r.name, r.makes)
  st_add("crafted:" .. r.name, 1)
  st_add("clock", r.level)
end

local function salvage(r)
  if st_get("stock:" .. r.name, 0) > 0 then
    st_add("stock:" .. r.name, -1)
    for i = 1, #r.inputs - 1 do
      local ing = r.inputs[i]
      st_add("stock:" .. ing.item, ing.count)
    end
    st_add("salvaged:" .. r.name, 1)
    st_add("clock", 1)
  end
end

local function stock_total()
  local total = 0
  for i = 1, #RAW do total = total + st_get("stock:" .. RAW[i], 0) end
  for i = 1, #RECIPES do total = total + st_get("stock:" .. RECIPES[i].name, 0) end
  return total
end

local seed = 987654
local uses, builds, salvages = 0, 0, 0
for order = 1, ORDERS do
  seed = next_seed(seed)
  local kind = seed % 10
  seed = next_seed(seed)
  local r = RECIPES[seed % #RECIPES + 1]
  if kind < 6 then
    seed = next_seed(seed)
    local pick
    if seed % 3 == 0 then pick = r.name else pick = r.inputs[1].item end
    take(pick, 1)
    uses = uses + 1
  elseif kind < 9 then
    build(r)
    builds = builds + 1
  else
    salvage(r)
    salvages = salvages + 1
  end
  st_add("clock", 1)
  if order % CHECK_EVERY == 0 then
    print("checkpoint " .. order .. ": clock " .. st_get("clock", 0) .. ", stock " .. stock_total())
  end
end
print("uses " .. uses .. ", builds " .. builds .. ", salvages " .. salvages)
for i = 1, #RAW do
  print("gathered " .. RAW[i] .. ": " .. st_get("gathered:" .. RAW[i], 0) .. ", left " .. st_get("stock:" .. RAW[i], 0))
end
for i = 1, #RECIPES do
  local r = RECIPES[i]
  print("recipe " .. r.name .. ": crafted " .. st_get("crafted:" .. r.name, 0) .. ", salvaged " .. st_get("salvaged:" .. r.name, 0) .. ", left " .. st_get("stock:" .. r.name, 0))
end
