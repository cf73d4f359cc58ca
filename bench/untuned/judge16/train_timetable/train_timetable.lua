-- A train timetable: lines of stations served both ways all day, their
-- hops sorted by departure minute, and earliest-arrival journeys found by
-- scanning the connections in time order (with the trains to change to).

local FIRST = {"Al", "Bre", "Cor", "Dun", "El", "Fen", "Gar", "Hol", "Ing", "Jor"}
local LAST = {"ford", "by", "ham", "wick", "mouth", "stead", "well"}
local NSTATIONS = 70
local NEVER = 100000

local function next_seed(s) return (s * 48271) % 2147483647 end

local function station_name(i) return FIRST[i % 10 + 1] .. LAST[math.floor(i / 10) % 7 + 1] end

local function clock(t) return string.format("%02d:%02d", math.floor(t / 60), t % 60) end

local function filled(n, v)
  local xs = {}
  for i = 0, n - 1 do xs[i] = v end
  return xs
end

local seed = 2027
-- Lines: a route of distinct stations with a running time per hop.
local routes, hops = {}, {}
local nlines = 14
for l = 0, nlines - 1 do
  local seen = filled(NSTATIONS, false)
  seed = next_seed(seed)
  local want = 9 + seed % 8
  local route, times = {}, {}
  while #route < want do
    seed = next_seed(seed)
    local st = seed % NSTATIONS
    if not seen[st] then
      seen[st] = true
      route[#route + 1] = st
      seed = next_seed(seed)
      times[#times + 1] = 3 + seed % 10
    end
  end
  routes[l] = route
  hops[l] = times
end
-- Trains both ways from 05:00 until 23:00, every 15 to 34 minutes;
-- each hop is a connection, dropped into the bucket of its minute.
local buckets = {}
for m = 0, 1799 do buckets[m] = {} end
local trains = {}
for l = 0, nlines - 1 do
  local route, times = routes[l], hops[l]
  local n = #route
  seed = next_seed(seed)
  local every = 15 + seed % 20
  for way = 0, 1 do
    local t0 = 300 + (l * 7 + way * 5) % every
    local run = 0
    while t0 < 1380 do
      local id = #trains
      trains[id + 1] = {line = l, run = run}
      local t = t0
      for k = 0, n - 2 do
        local a, b, dt
        if way == 0 then
          a, b, dt = route[k + 1], route[k + 2], times[k + 1]
        else
          a, b, dt = route[n - k], route[n - 1 - k], times[n - 1 - k]
        end
        local bucket = buckets[t]
        bucket[#bucket + 1] = {from = a, to = b, dep = t, arr = t + dt, train = id}
        -- A minute's stop at each station.
        t = t + dt + 1
      end
      t0 = t0 + every
      run = run + 1
    end
  end
end
local conns = {}
for m = 0, 1799 do
  local bucket = buckets[m]
  for j = 1, #bucket do conns[#conns + 1] = bucket[j] end
end
print(string.format("%d lines, %d trains, %d connections", nlines, #trains, #conns))

local queries = 4000
local reached, total_minutes, total_legs = 0, 0, 0
for q = 0, queries - 1 do
  seed = next_seed(seed)
  local src = seed % NSTATIONS
  seed = next_seed(seed)
  local dst = seed % NSTATIONS
  seed = next_seed(seed)
  local t_start = 300 + seed % 900
  -- Earliest arrival by one scan over the connections in time order.
  local arrive = filled(NSTATIONS, NEVER)
  arrive[src] = t_start
  local enter = filled(#trains, -1)
  local came_in = filled(NSTATIONS, -1)
  local came_out = filled(NSTATIONS, -1)
  for i = 1, #conns do
    local c = conns[i]
    if c.dep > arrive[dst] then break end
    if enter[c.train] < 0 and arrive[c.from] <= c.dep then
      enter[c.train] = i
    end
    if enter[c.train] >= 0 and c.arr < arrive[c.to] then
      arrive[c.to] = c.arr
      came_in[c.to] = enter[c.train]
      came_out[c.to] = i
    end
  end
  if src ~= dst and arrive[dst] < NEVER then
    reached = reached + 1
    total_minutes = total_minutes + arrive[dst] - t_start
    -- Back from the destination, one train at a time.
    local legs = {}
    local at = dst
    while at ~= src do
      local first = conns[came_in[at]]
      local last = conns[came_out[at]]
      local tr = trains[first.train + 1]
      legs[#legs + 1] = string.format("L%d#%d %s-%s", tr.line, tr.run, clock(first.dep), clock(last.arr))
      at = first.from
    end
    total_legs = total_legs + #legs
    if q % 300 == 0 then
      local shown = {}
      for k = #legs, 1, -1 do shown[#shown + 1] = legs[k] end
      print(string.format("%s %s -> %s %s: %s", station_name(src), clock(t_start), station_name(dst), clock(arrive[dst]), table.concat(shown, ", ")))
    end
  end
end
print(string.format("%d of %d reached, %d minutes, %d legs", reached, queries, total_minutes, total_legs))
