-- Cars on a ring road (Nagel-Schreckenberg) at eight densities.
local LENGTH = 2000
local VMAX = 5
local seed = 1

local function rand()
  seed = (seed * 16807) % 2147483647
  return seed / 2147483647
end

local function empty_road(n)
  local road = {}
  for i = 0, n - 1 do road[i] = -1 end
  return road
end

local function place_cars(count)
  local road = empty_road(LENGTH)
  local placed = 0
  while placed < count do
    local c = math.floor(rand() * LENGTH)
    if road[c] < 0 then
      road[c] = 0
      placed = placed + 1
    end
  end
  return road
end

local function gap_ahead(road, i)
  for d = 1, VMAX do
    if road[(i + d) % LENGTH] >= 0 then return d - 1 end
  end
  return VMAX
end

local function step(road, p)
  local nxt = empty_road(LENGTH)
  for i = 0, LENGTH - 1 do
    local v = road[i]
    if v >= 0 then
      v = math.min(v + 1, VMAX)
      v = math.min(v, gap_ahead(road, i))
      if v > 0 and rand() < p then v = v - 1 end
      nxt[(i + v) % LENGTH] = v
    end
  end
  return nxt
end

local function stats(road)
  local moving, stopped, cars, jams = 0, 0, 0, 0
  for i = 0, LENGTH - 1 do
    local v = road[i]
    if v >= 0 then
      cars = cars + 1
      moving = moving + v
      if v == 0 then
        stopped = stopped + 1
        local before = road[(i + LENGTH - 1) % LENGTH]
        if before ~= 0 then jams = jams + 1 end
      end
    end
  end
  return cars, moving, stopped, jams
end

local function fmt(x)
  if x == math.floor(x) then return string.format("%d", x) end
  return tostring(x)
end

local function round(x) return math.floor(x + 0.5) end

seed = 4242
for k = 1, 8 do
  local density = k * 0.05
  local road = place_cars(math.floor(density * LENGTH))
  local t = 0
  while t < 100 do road = step(road, 0.25); t = t + 1 end
  local flow, stopped, jams = 0, 0, 0
  while t < 1300 do
    road = step(road, 0.25)
    local _, m, s, j = stats(road)
    flow = flow + m; stopped = stopped + s; jams = jams + j
    t = t + 1
  end
  local cars = stats(road)
  print("density " .. fmt(k * 5) .. "%" .. " cars " .. fmt(cars) .. " flow " .. fmt(round(flow / 1200)) .. " stopped " .. fmt(round(stopped / 1200)) .. " jams " .. fmt(round(jams / 1200)))
end
