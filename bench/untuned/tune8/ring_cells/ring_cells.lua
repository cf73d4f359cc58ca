-- A ring road of cells, -1 when empty else the car's speed; five densities.
local CELLS = 2000
local STEPS = 1500
local VMAX = 5
local DAWDLE = 0.2
local store = {}

local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end
local function st_add(k, a) store[k] = st_get(k, 0) + a end

local function rnd()
  local s = (st_get("seed", 7) * 16807) % 2147483647
  store.seed = s
  return s / 2147483647
end

local function new_road(n, cars)
  local road = {}
  for i = 0, n - 1 do road[i] = -1 end
  local placed = 0
  while placed < cars do
    local c = math.floor(rnd() * n)
    if road[c] == -1 then
      road[c] = 0
      placed = placed + 1
    end
  end
  return road
end

local function gap_ahead(road, n, i)
  for d = 1, VMAX do
    if road[(i + d) % n] ~= -1 then return d - 1 end
  end
  return VMAX
end

local function new_speed(road, n, i)
  local v = road[i]
  if v == -1 then return -1 end
  v = math.min(v + 1, VMAX)
  local g = gap_ahead(road, n, i)
  if v > g then v = g end
  if v > 0 then
    if rnd() < DAWDLE then v = v - 1 end
  end
  return v
end

local function step(road, n)
  local speeds = {}
  for i = 0, n - 1 do speeds[i] = new_speed(road, n, i) end
  local nxt = {}
  for i = 0, n - 1 do nxt[i] = -1 end
  for i = 0, n - 1 do
    local v = speeds[i]
    if v ~= -1 then
      nxt[(i + v) % n] = v
      st_add("flow", v)
      if v == 0 then st_add("stopped", 1) end
    end
  end
  return nxt
end

local function run(density)
  store.flow = 0
  store.stopped = 0
  local road = new_road(CELLS, math.floor(density * CELLS))
  for t = 1, STEPS do road = step(road, CELLS) end
  local cars = 0
  for i = 0, CELLS - 1 do if road[i] ~= -1 then cars = cars + 1 end end
  print(string.format("density %.2f cars %d flow %.3f stopped %.2f", density, cars, store.flow / (STEPS * CELLS), store.stopped / STEPS))
end

for k = 1, 5 do run(k * 0.08) end
print("seed " .. math.floor(store.seed))
