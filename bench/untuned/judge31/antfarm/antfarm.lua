-- Ants forage on a square field: they wander from the nest, follow the
-- scent that loaded ants leave behind, carry food home one crumb at a time,
-- and the scent fades a little every tick.

local N = 80
local NEST_X, NEST_Y = 40, 40
local ANTS = 400
local TICKS = 3600
local PILES = 6

local DX = {0, 1, 1, 1, 0, -1, -1, -1}
local DY = {-1, -1, 0, 1, 1, 1, 0, -1}

local seed = 777
local function rand(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local function inside(x, y) return x >= 0 and x < N and y >= 0 and y < N end

local food, trail = {}, {}
for i = 1, N * N do food[i] = 0; trail[i] = 0 end

local piles = {}
while #piles < PILES do
  local px, py = 8 + rand(64), 8 + rand(64)
  if math.max(math.abs(px - NEST_X), math.abs(py - NEST_Y)) >= 15 then
    piles[#piles + 1] = {x = px, y = py}
    for dy = -2, 2 do
      for dx = -2, 2 do
        local i = (py + dy) * N + px + dx + 1
        food[i] = food[i] + 36
      end
    end
  end
end

local ants = {}
for a = 0, ANTS - 1 do
  ants[#ants + 1] = {x = NEST_X, y = NEST_Y, dir = a % 8, carrying = false, trips = 0}
end

local function sgn(v)
  if v > 0 then return 1 elseif v < 0 then return -1 else return 0 end
end

local function dir_towards(x, y, tx, ty)
  local sx, sy = sgn(tx - x), sgn(ty - y)
  for d = 0, 7 do
    if DX[d + 1] == sx and DY[d + 1] == sy then return d end
  end
  return 0
end

-- a searching ant looks at the three cells ahead and leans to the strongest scent
local function pick_dir(x, y, dir)
  local weights, total = {}, 0
  for k = -1, 1 do
    local d = (dir + k + 8) % 8
    local nx, ny = x + DX[d + 1], y + DY[d + 1]
    local w = 0
    if inside(nx, ny) then w = 4 + trail[ny * N + nx + 1] end
    weights[k + 2] = w
    total = total + w
  end
  if total == 0 then return (dir + 4) % 8 end
  local r = rand(total)
  local k = -1
  while r >= weights[k + 2] do
    r = r - weights[k + 2]
    k = k + 1
  end
  local d = (dir + k + 8) % 8
  if rand(20) == 0 then d = (d + 6 + 4 * rand(2)) % 8 end
  return d
end

local delivered = 0
local function tick()
  for _, ant in ipairs(ants) do
    local i = ant.y * N + ant.x + 1
    if ant.carrying then
      local t = trail[i] + 50
      if t > 1000 then t = 1000 end
      trail[i] = t
      if math.max(math.abs(ant.x - NEST_X), math.abs(ant.y - NEST_Y)) <= 1 then
        ant.carrying = false
        ant.trips = ant.trips + 1
        delivered = delivered + 1
        ant.dir = (ant.dir + 4) % 8
      else
        local d = dir_towards(ant.x, ant.y, NEST_X, NEST_Y)
        if rand(5) == 0 then d = (d + 7 + 2 * rand(2)) % 8 end
        ant.dir = d
        ant.x = ant.x + DX[d + 1]
        ant.y = ant.y + DY[d + 1]
      end
    elseif food[i] > 0 then
      food[i] = food[i] - 1
      ant.carrying = true
      ant.dir = (ant.dir + 4) % 8
    else
      local d = pick_dir(ant.x, ant.y, ant.dir)
      local nx, ny = ant.x + DX[d + 1], ant.y + DY[d + 1]
      ant.dir = d
      if inside(nx, ny) then
        ant.x, ant.y = nx, ny
      end
    end
  end
  for i = 1, N * N do
    trail[i] = math.floor(trail[i] * 15 / 16)
  end
end

local function pile_left(p)
  local s = 0
  for dy = -2, 2 do
    for dx = -2, 2 do
      s = s + food[(p.y + dy) * N + p.x + dx + 1]
    end
  end
  return s
end

for p = 1, PILES do
  print(string.format("pile %d at (%d, %d)", p, piles[p].x, piles[p].y))
end
for t = 1, TICKS do
  tick()
  if t % 240 == 0 then
    local carrying, scented = 0, 0
    for _, ant in ipairs(ants) do if ant.carrying then carrying = carrying + 1 end end
    for i = 1, N * N do if trail[i] >= 100 then scented = scented + 1 end end
    local left = {}
    for p = 1, PILES do left[p] = string.format("%d", pile_left(piles[p])) end
    print(string.format("tick %d: delivered %d, carrying %d, scented cells %d, piles %s",
      t, delivered, carrying, scented, table.concat(left, " ")))
  end
end

local best, busiest, far = 0, 0, 0
for a, ant in ipairs(ants) do
  if ant.trips > best then best = ant.trips; busiest = a - 1 end
  far = far + math.max(math.abs(ant.x - NEST_X), math.abs(ant.y - NEST_Y))
end
print(string.format("busiest ant %d made %d trips; ants are %d steps from home in all", busiest, best, far))
