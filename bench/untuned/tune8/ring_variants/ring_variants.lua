-- A ring road of cells, each empty or a car with its speed; a detector at
-- cell 0 counts passing cars. Six densities.
local LEN = 1500
local VMAX = 5
local P_SLOW = 0.25
local rng = 12345
local passed = 0

local function rand01()
  rng = (rng * 16807) % 2147483647
  return rng / 2147483647
end

local EMPTY = { car = false }
local function Car(v) return { car = true, v = v } end

local function build_road(n, cars)
  local road = {}
  for i = 0, n - 1 do road[i] = EMPTY end
  local left = cars
  while left > 0 do
    local at = math.floor(rand01() * n)
    if not road[at].car then
      road[at] = Car(0)
      left = left - 1
    end
  end
  return road
end

local function free_cells(road, i)
  for d = 1, VMAX do
    if road[(i + d) % LEN].car then return d - 1 end
  end
  return VMAX
end

local function speed_after(road, i, v)
  if v < VMAX then v = v + 1 end
  local g = free_cells(road, i)
  if v > g then v = g end
  if v > 0 then
    if rand01() < P_SLOW then v = v - 1 end
  end
  return v
end

local function advance(road)
  local nxt = {}
  for i = 0, LEN - 1 do nxt[i] = EMPTY end
  for i = 0, LEN - 1 do
    local c = road[i]
    if c.car then
      local v = speed_after(road, i, c.v)
      local to = i + v
      if to >= LEN then passed = passed + 1 end
      nxt[to % LEN] = Car(v)
    end
  end
  return nxt
end

local function jams(road)
  local count, run = 0, 0
  for i = 0, LEN - 1 do
    local c = road[i]
    if c.car and c.v == 0 then
      run = run + 1
    else
      if run >= 2 then count = count + 1 end
      run = 0
    end
  end
  if run >= 2 then count = count + 1 end
  return count
end

for k = 1, 6 do
  passed = 0
  local road = build_road(LEN, math.floor(LEN * k / 15))
  local jam_total = 0
  for t = 0, 1999 do
    road = advance(road)
    if t % 10 == 0 then jam_total = jam_total + jams(road) end
  end
  local ncars, total = 0, 0
  for i = 0, LEN - 1 do
    local c = road[i]
    if c.car then
      if c.v > VMAX then print("too fast") end
      ncars = ncars + 1
      total = total + c.v
    end
  end
  print(string.format("cars %d passed %d mean speed %.3f jams %.1f", ncars, passed, total / ncars, jam_total / 200))
end
