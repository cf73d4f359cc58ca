-- Parcels packed into trucks, the way a first draft reads: the search for a
-- truck is a function with a loop over the truck indices that returns at
-- the first truck with room (first fit), or keeps the best index and its
-- room (best and worst fit). A truck is a record holding the parcels
-- loaded into it. The day's parcels are split by destination, the sorted
-- rules use an insertion sort by volume, and each rule's totals are kept
-- in a table.
local TRUCK_KG, TRUCK_LITRES, DAYS = 1100, 1000, 800
local DESTINATIONS = {"harbour", "airport", "city", "hills"}
local RULE_NAMES = {"next fit", "first fit", "best fit", "worst fit", "sorted first fit", "sorted best fit"}

local function rand_next(s) return (s * 16807 + 12345) % 2147483648 end

local seed_store = 4242

local function day_parcels(seed)
  local s = rand_next(seed)
  local count = 560 + s % 160
  local ps = {}
  for i = 0, count - 1 do
    s = rand_next(s)
    local kg = 1 + math.floor(s / 65536) % 70
    s = rand_next(s)
    local litres = 4 + math.floor(s / 65536) % 110
    ps[#ps + 1] = {id = i, kg = kg, litres = litres, dest = math.floor(s / 16) % 4}
  end
  seed_store = s
  return ps
end

local function has_room(t, p)
  if t.kg + p.kg > TRUCK_KG then return false end
  return t.litres + p.litres <= TRUCK_LITRES
end

local function first_with_room(trucks, p)
  for j = 1, #trucks do
    if has_room(trucks[j], p) then return j end
  end
  return 0
end

local function pick_by_room(trucks, p, tightest)
  local index, best = 0, 0
  for j = 1, #trucks do
    local t = trucks[j]
    if has_room(t, p) then
      local room = TRUCK_LITRES - t.litres - p.litres
      if index == 0 then index, best = j, room
      elseif tightest then
        if room < best then index, best = j, room end
      else
        if room > best then index, best = j, room end
      end
    end
  end
  return index
end

local function choose_truck(rule, trucks, p)
  if rule == 0 then
    if #trucks == 0 then return 0 end
    if has_room(trucks[#trucks], p) then return #trucks end
    return 0
  end
  if rule == 1 or rule == 4 then return first_with_room(trucks, p) end
  if rule == 2 or rule == 5 then return pick_by_room(trucks, p, true) end
  return pick_by_room(trucks, p, false)
end

local function pack_all(rule, parcels)
  local trucks = {}
  for i = 1, #parcels do
    local p = parcels[i]
    local at = choose_truck(rule, trucks, p)
    if at == 0 then
      trucks[#trucks + 1] = {kg = p.kg, litres = p.litres, load = {p}}
    else
      local t = trucks[at]
      t.kg = t.kg + p.kg
      t.litres = t.litres + p.litres
      t.load[#t.load + 1] = p
    end
  end
  return trucks
end

local function by_volume(parcels)
  local out = {}
  for i = 1, #parcels do out[i] = parcels[i] end
  for i = 2, #out do
    local p = out[i]
    local j = i - 1
    while j >= 1 and out[j].litres < p.litres do
      out[j + 1] = out[j]
      j = j - 1
    end
    out[j + 1] = p
  end
  return out
end

local function bound_for(parcels)
  local kg, litres = 0, 0
  for i = 1, #parcels do kg = kg + parcels[i].kg; litres = litres + parcels[i].litres end
  return math.max(math.ceil(kg / TRUCK_KG), math.ceil(litres / TRUCK_LITRES))
end

local function show_trucks(trucks)
  local parts = {}
  for i = 1, #trucks do parts[i] = #trucks[i].load .. "/" .. trucks[i].litres end
  return table.concat(parts, " ")
end

local totals = {}
for r = 0, #RULE_NAMES - 1 do totals[r] = {trucks = 0, kg = 0, litres = 0, extra = 0} end
local all_bound, all_parcels = 0, 0
for day = 0, DAYS - 1 do
  local parcels = day_parcels(seed_store)
  all_parcels = all_parcels + #parcels
  local groups = {}
  for d = 0, #DESTINATIONS - 1 do
    local g = {}
    for i = 1, #parcels do if parcels[i].dest == d then g[#g + 1] = parcels[i] end end
    groups[d + 1] = g
  end
  for g = 1, #groups do
    local group = groups[g]
    local sorted = by_volume(group)
    local bound = bound_for(group)
    all_bound = all_bound + bound
    for r = 0, #RULE_NAMES - 1 do
      local input = group
      if r >= 4 then input = sorted end
      local trucks = pack_all(r, input)
      local kg, litres = 0, 0
      for k = 1, #trucks do kg = kg + trucks[k].kg; litres = litres + trucks[k].litres end
      local t = totals[r]
      t.trucks = t.trucks + #trucks; t.kg = t.kg + kg; t.litres = t.litres + litres
      t.extra = t.extra + #trucks - bound
      if day == 0 and g <= 2 then
        print(DESTINATIONS[g] .. " " .. RULE_NAMES[r + 1] .. ": " .. #trucks .. " trucks (bound " .. bound .. ") " .. show_trucks(trucks))
      end
    end
  end
end
print("days " .. DAYS .. ", parcels " .. all_parcels .. ", bound " .. all_bound)
for r = 0, #RULE_NAMES - 1 do
  local t = totals[r]
  local kg_full = 100 * t.kg / (t.trucks * TRUCK_KG)
  local litres_full = 100 * t.litres / (t.trucks * TRUCK_LITRES)
  print(string.format("%s: %d trucks, %d above bound (%.2f%%), %.1f%% of weight, %.1f%% of volume", RULE_NAMES[r + 1], t.trucks, t.extra, 100 * t.extra / all_bound, kg_full, litres_full))
end
