-- A depot loads each day's parcels into trucks, one destination at a time,
-- by several packing rules (next fit, first fit, best fit, worst fit, and
-- first and best fit after sorting by volume). A truck carries at most
-- CAP_W kilograms and CAP_V litres.

local CAP_W, CAP_V = 2000, 1000
local DESTS = { "north", "east", "south", "west" }
local DAYS = 800
local POLICIES = { "next fit", "first fit", "best fit", "worst fit", "first fit, sorted", "best fit, sorted" }

local function make_day(day)
  local seed = 1000 + day * 7777
  seed = (seed * 16807) % 2147483647
  local count = 560 + seed % 160
  local parcels = {}
  for i = 0, count - 1 do
    seed = (seed * 16807) % 2147483647
    local kind = seed % 10
    seed = (seed * 16807) % 2147483647
    local r = seed % 1000
    -- small boxes, heavy crates and bulky light ones
    local weight
    if kind < 6 then weight = 5 + r % 60 elseif kind < 8 then weight = 150 + r % 250 else weight = 10 + r % 40 end
    seed = (seed * 16807) % 2147483647
    local volume
    if kind < 6 then volume = 5 + seed % 60 elseif kind < 8 then volume = 20 + seed % 80 else volume = 120 + seed % 200 end
    seed = (seed * 16807) % 2147483647
    parcels[#parcels + 1] = { id = i, weight = weight, volume = volume, dest = seed % 4 }
  end
  return parcels
end

local function fits(t, p)
  return t.weight + p.weight <= CAP_W and t.volume + p.volume <= CAP_V
end

local function slack(t, p)
  return (CAP_V - t.volume - p.volume) * 2 + (CAP_W - t.weight - p.weight)
end

local function first_fit(trucks, p)
  for k = 1, #trucks do
    if fits(trucks[k], p) then return k end
  end
  return nil
end

-- sense 1 picks the least slack left, -1 the most.
local function best_fit(trucks, p, sense)
  local best, best_score = nil, 0
  for k = 1, #trucks do
    local t = trucks[k]
    if fits(t, p) then
      local score = slack(t, p) * sense
      if best == nil or score < best_score then best = k; best_score = score end
    end
  end
  return best
end

local function choose_truck(policy, trucks, p)
  if policy == 1 then
    local last = #trucks
    if last > 0 and fits(trucks[last], p) then return last end
    return nil
  elseif policy == 2 or policy == 5 then return first_fit(trucks, p)
  elseif policy == 3 or policy == 6 then return best_fit(trucks, p, 1)
  else return best_fit(trucks, p, -1) end
end

local function by_volume(a, b)
  if a.volume ~= b.volume then return a.volume > b.volume end
  return a.id < b.id
end

local function pack(policy, parcels)
  local ps = parcels
  if policy >= 5 then
    ps = {}
    for i = 1, #parcels do ps[i] = parcels[i] end
    table.sort(ps, by_volume)
  end
  local trucks = {}
  for i = 1, #ps do
    local p = ps[i]
    local k = choose_truck(policy, trucks, p)
    if k == nil then
      trucks[#trucks + 1] = { weight = p.weight, volume = p.volume, count = 1 }
    else
      local t = trucks[k]
      t.weight = t.weight + p.weight
      t.volume = t.volume + p.volume
      t.count = t.count + 1
    end
  end
  return trucks
end

local function lower_bound(parcels)
  local w, v = 0, 0
  for _, p in ipairs(parcels) do w = w + p.weight; v = v + p.volume end
  return math.max(math.ceil(w / CAP_W), math.ceil(v / CAP_V))
end

local used, at_bound, fullest, loads = {}, {}, {}, {}
for k = 1, #POLICIES do used[k] = 0; at_bound[k] = 0; fullest[k] = 0; loads[k] = 0 end
local bound_total, parcels_total, volume_total, weight_total = 0, 0, 0, 0
for day = 0, DAYS - 1 do
  local parcels = make_day(day)
  parcels_total = parcels_total + #parcels
  for d = 0, #DESTS - 1 do
    local mine = {}
    for _, p in ipairs(parcels) do
      if p.dest == d then mine[#mine + 1] = p end
    end
    local bound = lower_bound(mine)
    bound_total = bound_total + bound
    local line = { string.format("day %d %s: %d parcels, at least %d trucks;", day, DESTS[d + 1], #mine, bound) }
    for k = 1, #POLICIES do
      local trucks = pack(k, mine)
      local n = #trucks
      used[k] = used[k] + n
      if n == bound then at_bound[k] = at_bound[k] + 1 end
      local top = 0
      for _, t in ipairs(trucks) do
        if t.volume > top then top = t.volume end
        loads[k] = loads[k] + t.count
      end
      fullest[k] = fullest[k] + top
      line[#line + 1] = tostring(n)
    end
    if day < 3 then print(table.concat(line, " ")) end
    for _, p in ipairs(mine) do
      volume_total = volume_total + p.volume
      weight_total = weight_total + p.weight
    end
  end
end
print(string.format("%d days, %d parcels, %d kg, %d litres", DAYS, parcels_total, weight_total, volume_total))
print(string.format("loads by %d destinations need at least %d trucks", #DESTS, bound_total))
local loads_count = DAYS * #DESTS
for k = 1, #POLICIES do
  print(string.format("%s: %d trucks, %d of %d loads at the bound, volume filled %.2f%%, weight filled %.2f%%, " ..
    "fullest truck %.1f litres on average, %d parcels loaded", POLICIES[k], used[k], at_bound[k], loads_count,
    volume_total / (used[k] * CAP_V) * 100, weight_total / (used[k] * CAP_W) * 100, fullest[k] / loads_count, loads[k]))
end
