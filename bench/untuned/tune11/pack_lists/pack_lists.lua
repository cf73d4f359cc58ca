-- Parcels packed into trucks, day after day, with the trucks kept as two
-- parallel lists of numbers: the weight and the volume loaded so far.
-- First fit stops at the first truck with room, best fit keeps the index
-- of the tightest one and its room. Parcels are records split by
-- destination; the sorted rules run after an insertion sort of the
-- records by volume. Each rule's totals are kept in a table.
local CAP_W, CAP_V, DAYS = 1000, 1200, 800
local DESTS = {"north", "south", "east", "west"}
local RULES = {"next", "first", "best", "worst", "first-sorted", "best-sorted"}

local function lcg(s) return (s * 48271) % 2147483647 end

local function make_parcels(seed, n)
  local out, s = {}, seed
  for i = 1, n do
    s = lcg(s); local w = 2 + s % 90
    s = lcg(s); local v = 5 + s % 130
    s = lcg(s)
    out[i] = {weight = w, volume = v, dest = s % 4}
  end
  return out
end

local function last_room(ws, vs, p)
  local last = #ws
  if last == 0 then return 0 end
  if ws[last] + p.weight <= CAP_W and vs[last] + p.volume <= CAP_V then return last end
  return 0
end

local function first_room(ws, vs, p)
  for j = 1, #ws do
    if ws[j] + p.weight <= CAP_W and vs[j] + p.volume <= CAP_V then return j end
  end
  return 0
end

local function ranked_room(ws, vs, p, tight)
  local best, best_room = 0, 0
  for j = 1, #ws do
    if ws[j] + p.weight <= CAP_W and vs[j] + p.volume <= CAP_V then
      local room = CAP_V - vs[j] - p.volume
      if best == 0 or (tight and room < best_room) or (not tight and room > best_room) then
        best, best_room = j, room
      end
    end
  end
  return best
end

local function insertion_sort(ps)
  local xs = {}
  for i = 1, #ps do xs[i] = ps[i] end
  for i = 2, #xs do
    local item = xs[i]
    local j = i
    while j > 1 and xs[j - 1].volume < item.volume do
      xs[j] = xs[j - 1]
      j = j - 1
    end
    xs[j] = item
  end
  return xs
end

local function pack(rule, ps)
  local ws, vs = {}, {}
  for i = 1, #ps do
    local p = ps[i]
    local at
    if rule == "next" then at = last_room(ws, vs, p)
    elseif rule == "first" or rule == "first-sorted" then at = first_room(ws, vs, p)
    elseif rule == "best" or rule == "best-sorted" then at = ranked_room(ws, vs, p, true)
    else at = ranked_room(ws, vs, p, false) end
    if at == 0 then
      ws[#ws + 1] = p.weight; vs[#vs + 1] = p.volume
    else
      ws[at] = ws[at] + p.weight; vs[at] = vs[at] + p.volume
    end
  end
  local total, fullest = 0, 0
  for k = 1, #ws do
    total = total + ws[k]
    if vs[k] > fullest then fullest = vs[k] end
  end
  return #ws, total, fullest
end

local function bound_of(ps)
  local w, v = 0, 0
  for i = 1, #ps do w = w + ps[i].weight; v = v + ps[i].volume end
  return math.max(math.ceil(w / CAP_W), math.ceil(v / CAP_V))
end

local tally = {bound = 0}
for _, name in ipairs(RULES) do tally[name] = {trucks = 0, weight = 0, fullest = 0, at_bound = 0} end

local function one_day(day, seed)
  local n = 560 + seed % 160
  local parcels = make_parcels(seed, n)
  local report = day < 4
  if report then print("day " .. (day + 1) .. ": " .. n .. " parcels") end
  for d = 0, 3 do
    local mine = {}
    for i = 1, #parcels do if parcels[i].dest == d then mine[#mine + 1] = parcels[i] end end
    local sorted = insertion_sort(mine)
    local bound = bound_of(mine)
    tally.bound = tally.bound + bound
    local line = {}
    for _, name in ipairs(RULES) do
      local input = mine
      if name == "first-sorted" or name == "best-sorted" then input = sorted end
      local trucks, weight, fullest = pack(name, input)
      local t = tally[name]
      t.trucks = t.trucks + trucks
      t.weight = t.weight + weight
      if fullest > t.fullest then t.fullest = fullest end
      if trucks == bound then t.at_bound = t.at_bound + 1 end
      line[#line + 1] = tostring(trucks)
    end
    if report then
      local heaviest = 0
      for i = 1, #mine do if mine[i].weight > heaviest then heaviest = mine[i].weight end end
      print("  " .. DESTS[d + 1] .. ": " .. #mine .. " parcels, heaviest " .. heaviest .. " kg, bound " .. bound .. ", trucks " .. table.concat(line, " "))
    end
  end
  return n
end

local seed, total = 777, 0
for day = 0, DAYS - 1 do
  seed = lcg(seed)
  total = total + one_day(day, seed)
end
print("parcels " .. total .. ", lower bound " .. tally.bound .. " trucks")
for _, name in ipairs(RULES) do
  local t = tally[name]
  local fill = 100 * t.weight / (t.trucks * CAP_W)
  print(string.format("%s: %d trucks (%.3f of bound), weight %.1f%% full, fullest %d l, %d loads at bound", name, t.trucks, t.trucks / tally.bound, fill, t.fullest, t.at_bound))
end
