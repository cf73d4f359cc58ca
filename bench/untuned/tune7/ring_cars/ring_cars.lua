-- Ring-road traffic with the cars kept in order around the ring.
local ROAD, TOP, DAWDLE = 3000, 5, 0.3
local rng = 99

local function next_random()
  rng = (rng * 48271) % 2147483647
  return rng / 2147483647
end

local function start_cars(n)
  local cars = {}
  for i = 0, n - 1 do cars[#cars + 1] = { pos = math.floor(i * ROAD / n), speed = 0 } end
  return cars
end

local function gap(cars, i)
  local me = cars[i]
  local ahead = cars[i % #cars + 1]
  local g = ahead.pos - me.pos - 1
  if g < 0 then g = g + ROAD end
  return g
end

local function move_all(cars)
  local out = {}
  local n = #cars
  for i = 1, n do
    local c = cars[i]
    local v = c.speed
    if v < TOP then v = v + 1 end
    local g = gap(cars, i)
    if v > g then v = g end
    if v > 0 and next_random() < DAWDLE then v = v - 1 end
    out[#out + 1] = { pos = c.pos + v, speed = v }
  end
  local wrapped = {}
  for _, c in ipairs(out) do
    if c.pos >= ROAD then wrapped[#wrapped + 1] = { pos = c.pos - ROAD, speed = c.speed } end
  end
  for j = 1, n do
    local c = out[j]
    if c.pos < ROAD then wrapped[#wrapped + 1] = c end
  end
  return wrapped
end

local function flow_of(cars)
  local total = 0
  for _, c in ipairs(cars) do total = total + c.speed end
  return total
end

local function stopped_of(cars)
  local n = 0
  for i = 1, #cars do if cars[i].speed == 0 then n = n + 1 end end
  return n
end

local function round(x) return math.floor(x + 0.5) end
local function fmt(x)
  if x == math.floor(x) then return string.format("%d", x) end
  return string.format("%.14g", x)
end

for d = 1, 8 do
  rng = 1000 + d
  local n = d * 120
  local cars = start_cars(n)
  local flow, stopped, worst = 0, 0, 0
  for t = 0, 999 do
    cars = move_all(cars)
    if t >= 200 then
      flow = flow + flow_of(cars)
      local s = stopped_of(cars)
      stopped = stopped + s
      if s > worst then worst = s end
    end
  end
  print("cars " .. fmt(n) .. " flow " .. fmt(round(flow / 800 * 100) / 100) .. " stopped " .. fmt(round(stopped / 800)) .. " worst " .. fmt(worst) .. " first at " .. fmt(cars[1].pos))
end
