-- Two lanes of a ring road, each an ordered list of cars {pos, speed}.
local ROAD = 2500
local TOP = 5
local DAWDLE = { [0] = 0.15, [1] = 0.35 }
local r = 2027
local store = {}

local function rnd()
  r = (r * 16807) % 2147483647
  return r / 2147483647
end

local function lane_of(n)
  local cars = {}
  for i = 0, n - 1 do cars[i] = { pos = math.floor(i * ROAD / n), speed = 0 } end
  cars.n = n
  return cars
end

local function gap_ahead(cars, i)
  local ahead = cars[(i + 1) % cars.n]
  return (ahead.pos - cars[i].pos - 1 + ROAD) % ROAD
end

local function move_lane(cars, p)
  local out = { n = cars.n }
  for i = 0, cars.n - 1 do
    local c = cars[i]
    local v = math.min(c.speed + 1, TOP)
    v = math.min(v, gap_ahead(cars, i))
    if v > 0 then
      if rnd() < p then v = v - 1 end
    end
    out[i] = { pos = (c.pos + v) % ROAD, speed = v }
  end
  return out
end

local function wrapped(cars)
  local k = 0
  for i = 0, cars.n - 1 do if cars[i].pos < cars[i].speed then k = k + 1 end end
  return k
end

local function tally(cars, lane)
  for i = 0, cars.n - 1 do
    local key = "lane" .. lane .. "_v" .. cars[i].speed
    store[key] = (store[key] or 0) + 1
  end
end

local function mean_speed(cars)
  local total = 0
  for i = 0, cars.n - 1 do total = total + cars[i].speed end
  return total / cars.n
end

local function fmtnum(x)
  if x == math.floor(x) then return string.format("%d", x) end
  return tostring(x)
end

local function run(n)
  local lanes = { [0] = lane_of(n), [1] = lane_of(math.floor(n + n / 5)) }
  local passed = { [0] = 0, [1] = 0 }
  for t = 0, 1999 do
    for k = 0, 1 do lanes[k] = move_lane(lanes[k], DAWDLE[k]) end
    for k = 0, 1 do passed[k] = passed[k] + wrapped(lanes[k]) end
    if t % 50 == 49 then
      tally(lanes[0], 0)
      tally(lanes[1], 1)
    end
  end
  for k = 0, 1 do
    print(string.format("cars %d lane %d passed %d mean speed %.3f", n, k, passed[k], mean_speed(lanes[k])))
  end
end

for _, n in ipairs({ 150, 300, 450, 600 }) do run(n) end
for lane = 0, 1 do
  local row = {}
  for v = 0, TOP do row[#row + 1] = fmtnum(store["lane" .. lane .. "_v" .. v] or 0) end
  print("lane " .. lane .. " speeds " .. table.concat(row, " "))
end
