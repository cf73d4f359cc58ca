-- Parcels packed into trucks, with small tables for tuples: a parcel is
-- {volume, weight, destination name}, a truck {volume, weight, parcels},
-- each rule picked by its name, and the day's figures a list of
-- {trucks, near full} rows.
local LIMITS = { 100, 160 }
local PLACES = { "north", "south", "east", "west", "port" }
local RULES = { "first fit", "best fit", "worst fit", "first fit decreasing", "by destination", "next fit" }

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_day(seed, n)
  local ps, s = {}, seed
  while #ps < n do
    local a = next_seed(s)
    local b = next_seed(a)
    s = next_seed(b)
    ps[#ps + 1] = { 2 + a % 29, 1 + b % 45, PLACES[s % 5 + 1] }
  end
  return { ps, s }
end

local function room_for(truck, parcel)
  return truck[1] + parcel[1] <= LIMITS[1] and truck[2] + parcel[2] <= LIMITS[2]
end

local function first_fit(trucks, parcel)
  for i = 1, #trucks do
    if room_for(trucks[i], parcel) then return i end
  end
  return -1
end

local function by_room(trucks, parcel, smallest)
  local found, best = -1, 0
  for i = 1, #trucks do
    if room_for(trucks[i], parcel) then
      local left = LIMITS[1] - trucks[i][1] - parcel[1]
      if found == -1 then found, best = i, left
      elseif smallest and left < best then found, best = i, left
      elseif not smallest and left > best then found, best = i, left end
    end
  end
  return found
end

local function truck_for(rule, trucks, parcel)
  if rule == "best fit" then return by_room(trucks, parcel, true)
  elseif rule == "worst fit" then return by_room(trucks, parcel, false)
  elseif rule == "next fit" then
    if #trucks > 0 and room_for(trucks[#trucks], parcel) then return #trucks end
    return -1
  end
  return first_fit(trucks, parcel)
end

local function filter(xs, f)
  local out = {}
  for _, x in ipairs(xs) do if f(x) then out[#out + 1] = x end end
  return out
end

local function map(xs, f)
  local out = {}
  for i, x in ipairs(xs) do out[i] = f(x) end
  return out
end

local function load(rule, parcels)
  local trucks = {}
  for _, parcel in ipairs(parcels) do
    local i = truck_for(rule, trucks, parcel)
    if i == -1 then
      trucks[#trucks + 1] = { parcel[1], parcel[2], 1 }
    else
      local t = trucks[i]
      trucks[i] = { t[1] + parcel[1], t[2] + parcel[2], t[3] + 1 }
    end
  end
  return { #trucks, #filter(trucks, function(t) return t[1] >= 90 end) }
end

local function biggest_first(parcels)
  local out = {}
  for _, parcel in ipairs(parcels) do
    out[#out + 1] = parcel
    local j = #out
    while j > 1 and out[j - 1][1] < parcel[1] do
      out[j] = out[j - 1]; j = j - 1
    end
    out[j] = parcel
  end
  return out
end

local function list_sum(rows, column)
  local total = 0
  for _, row in ipairs(rows) do total = total + row[column] end
  return total
end

local function run_rule(rule, parcels)
  if rule == "first fit decreasing" then return load("first fit", biggest_first(parcels))
  elseif rule == "by destination" then
    local parts = map(PLACES, function(place)
      return load("first fit", filter(parcels, function(p) return p[3] == place end))
    end)
    return { list_sum(parts, 1), list_sum(parts, 2) }
  end
  return load(rule, parcels)
end

local totals = map(RULES, function(r) return { r, 0, 0, 0, 0 } end)
local sums = { 0, 0, 0 }
local seed = 12345
for day = 0, 799 do
  seed = next_seed(seed)
  local n = 240 + seed % 121
  local made = make_day(seed, n)
  local parcels = made[1]
  seed = made[2]
  sums = { sums[1] + n, sums[2] + list_sum(parcels, 1), sums[3] + list_sum(parcels, 2) }
  local rows = map(RULES, function(r) return run_rule(r, parcels) end)
  local fewest = math.huge
  for _, row in ipairs(rows) do fewest = math.min(fewest, row[1]) end
  local new = {}
  for i = 1, #RULES do
    local t, row = totals[i], rows[i]
    new[i] = { t[1], t[2] + row[1], t[3] + row[2], math.max(t[4], row[1]), t[5] + (row[1] == fewest and 1 or 0) }
  end
  totals = new
  if day % 100 == 0 then
    print("day " .. day .. ": " .. n .. " parcels, trucks " .. table.concat(map(rows, function(row) return row[1] end), " "))
  end
end
print(sums[1] .. " parcels, volume " .. sums[2] .. ", weight " .. sums[3])
for _, t in ipairs(totals) do
  print(t[1] .. ": " .. t[2] .. " trucks, fill " .. string.format("%.2f", 100 * sums[2] / (t[2] * LIMITS[1])) .. "%, " ..
    t[3] .. " near full, worst day " .. t[4] .. ", fewest on " .. t[5] .. " days")
end
