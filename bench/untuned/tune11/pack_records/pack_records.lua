-- Parcels packed into trucks, day after day. A day's parcels are records
-- in a list made for the day, split by destination; each destination's
-- parcels are loaded by six rules: next fit, first fit, best fit and worst
-- fit in arrival order, then first fit and best fit after an insertion
-- sort by volume, largest first. A truck is a record of its load's weight
-- and volume and the list of its parcels' ids. Each rule's totals are
-- compared at the end with a lower bound from the weights and volumes.
local MAX_WEIGHT, MAX_VOLUME, DAYS = 1000, 1200, 800
local DESTS = {"north", "south", "east", "west"}
local RULES = {"next fit", "first fit", "best fit", "worst fit", "first fit sorted", "best fit sorted"}

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_day(seed)
  seed = next_seed(seed)
  local n = 560 + seed % 160
  local parcels = {}
  for i = 0, n - 1 do
    seed = next_seed(seed)
    parcels[#parcels + 1] = {id = i, weight = 5 + seed % 80, volume = 10 + math.floor(seed / 80) % 120, dest = math.floor(seed / 9600) % 4}
  end
  return parcels, seed
end

local function fits(t, p)
  return t.weight + p.weight <= MAX_WEIGHT and t.volume + p.volume <= MAX_VOLUME
end

local function load(t, p)
  t.weight = t.weight + p.weight
  t.volume = t.volume + p.volume
  t.parcels[#t.parcels + 1] = p.id
  return t
end

local function empty_truck(p) return {weight = p.weight, volume = p.volume, parcels = {p.id}} end

local function next_fit(ps)
  local trucks = {}
  for i = 1, #ps do
    local p = ps[i]
    local last = #trucks
    if last >= 1 and fits(trucks[last], p) then
      trucks[last] = load(trucks[last], p)
    else
      trucks[#trucks + 1] = empty_truck(p)
    end
  end
  return trucks
end

local function first_fit(ps)
  local trucks = {}
  for i = 1, #ps do
    local p = ps[i]
    local found = 0
    local j = 1
    while found == 0 and j <= #trucks do
      if fits(trucks[j], p) then found = j end
      j = j + 1
    end
    if found > 0 then trucks[found] = load(trucks[found], p)
    else trucks[#trucks + 1] = empty_truck(p) end
  end
  return trucks
end

local function room_fit(ps, best)
  local trucks = {}
  for i = 1, #ps do
    local p = ps[i]
    local found, found_room = 0, 0
    for j = 1, #trucks do
      local t = trucks[j]
      if fits(t, p) then
        local room = MAX_WEIGHT - t.weight - p.weight
        if found == 0 then found, found_room = j, room
        elseif best and room < found_room then found, found_room = j, room
        elseif not best and room > found_room then found, found_room = j, room end
      end
    end
    if found > 0 then trucks[found] = load(trucks[found], p)
    else trucks[#trucks + 1] = empty_truck(p) end
  end
  return trucks
end

local function sort_by_volume(ps)
  local xs = {}
  for i = 1, #ps do xs[i] = ps[i] end
  for i = 2, #xs do
    local cur = xs[i]
    local j = i - 1
    while j >= 1 and xs[j].volume < cur.volume do
      xs[j + 1] = xs[j]
      j = j - 1
    end
    xs[j + 1] = cur
  end
  return xs
end

local function pack(rule, ps, sorted)
  if rule == 0 then return next_fit(ps) end
  if rule == 1 then return first_fit(ps) end
  if rule == 2 then return room_fit(ps, true) end
  if rule == 3 then return room_fit(ps, false) end
  if rule == 4 then return first_fit(sorted) end
  return room_fit(sorted, true)
end

local function ceil_div(a, b)
  local q = math.floor(a / b)
  if q * b < a then return q + 1 else return q end
end

local function lower_bound(ps)
  local w, v = 0, 0
  for i = 1, #ps do w = w + ps[i].weight; v = v + ps[i].volume end
  local a, b = ceil_div(w, MAX_WEIGHT), ceil_div(v, MAX_VOLUME)
  if a > b then return a else return b end
end

local function load_sums(trucks)
  local w, v, most = 0, 0, 0
  for k = 1, #trucks do
    local t = trucks[k]
    w = w + t.weight; v = v + t.volume
    if #t.parcels > most then most = #t.parcels end
  end
  return w, v, most
end

local function fmt2(x) return string.format("%.2f", x) end

local function run()
  local tallies = {}
  for r = 1, #RULES do tallies[r] = {trucks = 0, bound = 0, weight = 0, volume = 0, worst = 0} end
  local seed = 20270103
  local total_parcels = 0
  for day = 0, DAYS - 1 do
    local parcels
    parcels, seed = make_day(seed)
    total_parcels = total_parcels + #parcels
    for d = 0, #DESTS - 1 do
      local group = {}
      for i = 1, #parcels do if parcels[i].dest == d then group[#group + 1] = parcels[i] end end
      local bound = lower_bound(group)
      local sorted = sort_by_volume(group)
      local line = {"day " .. (day + 1) .. " " .. DESTS[d + 1] .. ": " .. #group .. " parcels, bound " .. bound .. ", trucks"}
      for r = 0, #RULES - 1 do
        local trucks = pack(r, group, sorted)
        local w, v = load_sums(trucks)
        local t = tallies[r + 1]
        local excess = #trucks - bound
        if excess > t.worst then t.worst = excess end
        t.trucks = t.trucks + #trucks; t.bound = t.bound + bound
        t.weight = t.weight + w; t.volume = t.volume + v
        line[#line + 1] = tostring(#trucks)
        if day < 2 and r == 4 and d == 0 then
          for k = 1, math.min(3, #trucks) do
            local tk = trucks[k]
            print("  truck " .. k .. ": " .. #tk.parcels .. " parcels, " .. tk.weight .. " kg, " .. tk.volume .. " l, first " .. tk.parcels[1])
          end
        end
      end
      if day < 3 then print(table.concat(line, " ")) end
    end
  end
  print("parcels " .. total_parcels .. " over " .. DAYS .. " days")
  for r = 1, #RULES do
    local t = tallies[r]
    local wfill = 100 * t.weight / (t.trucks * MAX_WEIGHT)
    local vfill = 100 * t.volume / (t.trucks * MAX_VOLUME)
    local over = 100 * (t.trucks - t.bound) / t.bound
    print(RULES[r] .. ": " .. t.trucks .. " trucks, bound " .. t.bound .. ", " .. fmt2(over) .. "% over, weight " .. fmt2(wfill) .. "% full, volume " .. fmt2(vfill) .. "% full, worst day +" .. t.worst)
  end
end

run()
