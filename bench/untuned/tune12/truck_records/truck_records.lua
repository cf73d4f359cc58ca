-- Parcels packed into trucks, written with records: each truck is a record
-- rebuilt as parcels go in, each rule a closure in a list, the figures kept
-- in one record per rule and the report lines joined with ..
local TRUCK_VOL, TRUCK_WT, DESTS, DAYS = 100, 160, 5, 800

local function next_seed(s) return (s * 16807) % 2147483647 end

local function random_parcel(seed)
  local a = next_seed(seed)
  local b = next_seed(a)
  local c = next_seed(b)
  return { parcel = { vol = 2 + a % 29, wt = 1 + b % 45, dest = c % DESTS }, seed = c }
end

local function make_day(seed, n)
  local parcels, s = {}, seed
  while #parcels < n do
    local d = random_parcel(s)
    parcels[#parcels + 1] = d.parcel
    s = d.seed
  end
  return { parcels = parcels, seed = s }
end

local function new_truck(p) return { vol = p.vol, wt = p.wt, items = { p } } end

local function load(t, p)
  local items = {}
  for i, x in ipairs(t.items) do items[i] = x end
  items[#items + 1] = p
  return { vol = t.vol + p.vol, wt = t.wt + p.wt, items = items }
end

local function can_take(t, p) return t.vol + p.vol <= TRUCK_VOL and t.wt + p.wt <= TRUCK_WT end

local function place(trucks, i, p)
  if i < 0 then trucks[#trucks + 1] = new_truck(p) else trucks[i + 1] = load(trucks[i + 1], p) end
  return trucks
end

local function first_fit_index(trucks, p)
  for i = 1, #trucks do
    if can_take(trucks[i], p) then return i - 1 end
  end
  return -1
end

local function chosen_index(trucks, p, best)
  local at, room = -1, 0
  for i = 1, #trucks do
    local t = trucks[i]
    if can_take(t, p) then
      local left = TRUCK_VOL - t.vol - p.vol
      local better
      if best then better = left < room else better = left > room end
      if at < 0 or better then at, room = i - 1, left end
    end
  end
  return at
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

local function outcome(trucks)
  return { trucks = #trucks, full = #filter(trucks, function(t) return t.vol >= 90 end) }
end

local function pack_first(parcels)
  local trucks = {}
  for _, p in ipairs(parcels) do trucks = place(trucks, first_fit_index(trucks, p), p) end
  return outcome(trucks)
end

local function pack_chosen(parcels, best)
  local trucks = {}
  for _, p in ipairs(parcels) do trucks = place(trucks, chosen_index(trucks, p, best), p) end
  return outcome(trucks)
end

local function pack_next(parcels)
  local trucks = {}
  for _, p in ipairs(parcels) do
    local at = -1
    if #trucks > 0 and can_take(trucks[#trucks], p) then at = #trucks - 1 end
    trucks = place(trucks, at, p)
  end
  return outcome(trucks)
end

local function sort_by(xs, before)
  local out = {}
  for _, x in ipairs(xs) do
    local j = #out + 1
    while j > 1 and before(x, out[j - 1]) do
      out[j] = out[j - 1]; j = j - 1
    end
    out[j] = x
  end
  return out
end

local function pack_by_destination(parcels)
  local total = { trucks = 0, full = 0 }
  for d = 0, DESTS - 1 do
    local o = pack_first(filter(parcels, function(p) return p.dest == d end))
    total = { trucks = total.trucks + o.trucks, full = total.full + o.full }
  end
  return total
end

local function sum_of(parcels, field)
  local total = 0
  for _, p in ipairs(parcels) do
    if field == "vol" then total = total + p.vol else total = total + p.wt end
  end
  return total
end

local rules = {
  function(ps) return pack_first(ps) end,
  function(ps) return pack_chosen(ps, true) end,
  function(ps) return pack_chosen(ps, false) end,
  function(ps) return pack_first(sort_by(ps, function(a, b) return a.vol > b.vol end)) end,
  function(ps) return pack_by_destination(ps) end,
  function(ps) return pack_next(ps) end,
}
local stats = map({ "first fit", "best fit", "worst fit", "first fit decreasing", "by destination", "next fit" },
  function(name) return { name = name, trucks = 0, full = 0, worst = 0, wins = 0 } end)
local total_vol, total_wt, parcels = 0, 0, 0
local seed = 12345
for day = 0, DAYS - 1 do
  seed = next_seed(seed)
  local n = 240 + seed % 121
  local today = make_day(seed, n)
  seed = today.seed
  total_vol = total_vol + sum_of(today.parcels, "vol")
  total_wt = total_wt + sum_of(today.parcels, "wt")
  parcels = parcels + #today.parcels
  local outs = map(rules, function(rule) return rule(today.parcels) end)
  local fewest = math.huge
  for _, o in ipairs(outs) do if o.trucks < fewest then fewest = o.trucks end end
  local line = "day " .. day .. ": " .. n .. " parcels, trucks"
  for r = 1, #rules do
    local s, o = stats[r], outs[r]
    local won = 0
    if o.trucks == fewest then won = 1 end
    stats[r] = { name = s.name, trucks = s.trucks + o.trucks, full = s.full + o.full,
                 worst = math.max(s.worst, o.trucks), wins = s.wins + won }
    line = line .. " " .. o.trucks
  end
  if day % 100 == 0 then print(line) end
end
print(parcels .. " parcels, volume " .. total_vol .. ", weight " .. total_wt)
for r = 1, #stats do
  local s = stats[r]
  local fill = 100 * total_vol / (s.trucks * TRUCK_VOL)
  print(s.name .. ": " .. s.trucks .. " trucks, fill " .. string.format("%.2f", fill) .. "%, " .. s.full ..
    " near full, worst day " .. s.worst .. ", fewest on " .. s.wins .. " days")
end
