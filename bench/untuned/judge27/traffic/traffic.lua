-- Cars on a one-lane ring road (the Nagel-Schreckenberg rules): speed up,
-- keep behind the car ahead, now and then dawdle, move. Flow and jams at
-- several densities, and a strip of road drawn over time.

local seed = 99991
local function rnd(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local ROAD = 1000
local VMAX = 5
local DAWDLE = 30   -- percent
local WARMUP = 1000
local STEPS = 4000

local function place(n)
  local taken = {}
  for c = 0, ROAD - 1 do taken[c] = false end
  for _ = 1, n do
    local p = rnd(ROAD)
    while taken[p] do p = (p + 1) % ROAD end
    taken[p] = true
  end
  local cars = {}
  for c = 0, ROAD - 1 do
    if taken[c] then cars[#cars + 1] = {pos = c, speed = 0} end
  end
  return cars
end

-- One step for every car at once; returns how many passed the end of the road.
local function step(cars)
  local n = #cars
  local speeds = {}
  for i = 1, n do
    local car = cars[i]
    local ahead = cars[i % n + 1]
    local gap = (ahead.pos - car.pos - 1 + ROAD) % ROAD
    local v = math.min(car.speed + 1, VMAX)
    v = math.min(v, gap)
    if v > 0 and rnd(100) < DAWDLE then v = v - 1 end
    speeds[i] = v
  end
  local passed = 0
  for i = 1, n do
    local car = cars[i]
    car.speed = speeds[i]
    local p = car.pos + car.speed
    if p >= ROAD then
      passed = passed + 1
      p = p - ROAD
    end
    car.pos = p
  end
  return passed
end

local function strip(cars, width)
  local row = {}
  for c = 1, width do row[c] = "." end
  for _, car in ipairs(cars) do
    if car.pos < width then row[car.pos + 1] = tostring(car.speed) end
  end
  return table.concat(row)
end

local function jams(cars)
  local n = #cars
  local count = 0
  for i = 1, n do
    local car = cars[i]
    local behind = cars[(i + n - 2) % n + 1]
    local joined = behind.speed == 0 and (behind.pos + 1) % ROAD == car.pos
    if car.speed == 0 and not joined then count = count + 1 end
  end
  return count
end

local pictures = {}
for _, n in ipairs({60, 120, 160, 200, 240, 300, 400, 550}) do
  local cars = place(n)
  for _ = 1, WARMUP do step(cars) end
  local flow, moving, stopped = 0, 0, 0
  for t = 1, STEPS do
    flow = flow + step(cars)
    for _, car in ipairs(cars) do
      moving = moving + car.speed
      if car.speed == 0 then stopped = stopped + 1 end
    end
    if n == 200 and t <= 300 and t % 20 == 0 then
      pictures[#pictures + 1] = strip(cars, 72)
    end
  end
  local check = 0
  for i, car in ipairs(cars) do check = (check + car.pos * i + car.speed) % 1000003 end
  print(string.format("%d cars: mean speed %.3f, flow %.4f a step, stopped %.3f, jams %d, check %d",
    n, moving / (n * STEPS), flow / STEPS, stopped / (n * STEPS), jams(cars), check))
end
print("200 cars, the first 72 cells every 20 steps:")
for _, row in ipairs(pictures) do print(row) end
