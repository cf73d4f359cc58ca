-- Gas in two boxes: light and heavy particles start in the left box and
-- leak through a hole in the wall between the boxes. Particles bounce off
-- the walls and off each other (found through a grid of cells); the report
-- follows how many of each kind have crossed, and their energies.

local COUNT = 2000
local STEPS = 1200
local W, H = 200, 100
local WALL, HOLE_LO, HOLE_HI = 100, 40, 60
local R = 0.5
local DT = 0.25
local CELL = 2
local GX, GY = 100, 50

local seed = 1
local function rnd(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local function cell_coord(v, limit)
  local c = math.floor(v / CELL)
  if c < 0 then c = 0 end
  if c > limit - 1 then c = limit - 1 end
  return c
end

local function energy(mass, vx, vy) return 0.5 * mass * (vx * vx + vy * vy) end

seed = 31337
local xs, ys, vxs, vys, mass = {}, {}, {}, {}, {}
for i = 0, COUNT - 1 do
  local heavy = i % 2 == 1
  local scale = heavy and 2000 or 1000
  xs[i] = 1 + rnd(9800) / 100
  ys[i] = 1 + rnd(9800) / 100
  vxs[i] = (rnd(2001) - 1000) / scale
  vys[i] = (rnd(2001) - 1000) / scale
  mass[i] = heavy and 4 or 1
end

local head, nxt = {}, {}
local collisions, bounces, through, back = 0, 0, 0, 0
for step = 1, STEPS do
  for i = 0, COUNT - 1 do
    local x0 = xs[i]
    local x = x0 + vxs[i] * DT
    local y = ys[i] + vys[i] * DT
    if x < R then x = 2 * R - x; vxs[i] = -vxs[i]; bounces = bounces + 1 end
    if x > W - R then x = 2 * (W - R) - x; vxs[i] = -vxs[i]; bounces = bounces + 1 end
    if y < R then y = 2 * R - y; vys[i] = -vys[i]; bounces = bounces + 1 end
    if y > H - R then y = 2 * (H - R) - y; vys[i] = -vys[i]; bounces = bounces + 1 end
    if (x0 < WALL) ~= (x < WALL) then
      if y > HOLE_LO and y < HOLE_HI then
        if x < WALL then back = back + 1 else through = through + 1 end
      else
        x = 2 * WALL - x
        vxs[i] = -vxs[i]
        bounces = bounces + 1
      end
    end
    xs[i] = x
    ys[i] = y
  end

  for c = 0, GX * GY - 1 do head[c] = -1 end
  for i = 0, COUNT - 1 do
    local c = cell_coord(ys[i], GY) * GX + cell_coord(xs[i], GX)
    nxt[i] = head[c]
    head[c] = i
  end

  for i = 0, COUNT - 1 do
    local cx = cell_coord(xs[i], GX)
    local cy = cell_coord(ys[i], GY)
    for ny = math.max(cy - 1, 0), math.min(cy + 1, GY - 1) do
      for nx = math.max(cx - 1, 0), math.min(cx + 1, GX - 1) do
        local j = head[ny * GX + nx]
        while j >= 0 do
          if j > i and (xs[i] < WALL) == (xs[j] < WALL) then
            local dx = xs[i] - xs[j]
            local dy = ys[i] - ys[j]
            local d2 = dx * dx + dy * dy
            local dvx = vxs[i] - vxs[j]
            local dvy = vys[i] - vys[j]
            local dot = dvx * dx + dvy * dy
            if d2 < 4 * R * R and d2 > 0 and dot < 0 then
              local k = 2 * dot / ((mass[i] + mass[j]) * d2)
              vxs[i] = vxs[i] - k * mass[j] * dx
              vys[i] = vys[i] - k * mass[j] * dy
              vxs[j] = vxs[j] + k * mass[i] * dx
              vys[j] = vys[j] + k * mass[i] * dy
              collisions = collisions + 1
            end
          end
          j = nxt[j]
        end
      end
    end
  end

  if step % 100 == 0 then
    local light_right, heavy_right = 0, 0
    for i = 0, COUNT - 1 do
      if xs[i] >= WALL then
        if mass[i] == 1 then light_right = light_right + 1 else heavy_right = heavy_right + 1 end
      end
    end
    print(string.format("step %d: right box %d light, %d heavy; collisions %d, bounces %d, through %d, back %d",
      step, light_right, heavy_right, collisions, bounces, through, back))
  end
end

local sides = { "left", "right" }
for s = 0, 1 do
  for _, m in ipairs({ 1, 4 }) do
    local n, e, sx, sy = 0, 0, 0, 0
    for i = 0, COUNT - 1 do
      local side = xs[i] < WALL and 0 or 1
      if side == s and mass[i] == m then
        n = n + 1
        e = e + energy(m, vxs[i], vys[i])
        sx = sx + xs[i]
        sy = sy + ys[i]
      end
    end
    local kind = m == 1 and "light" or "heavy"
    if n > 0 then
      print(string.format("%s box, %s: %d particles, energy %.4f, mean energy %.5f, centre %.3f %.3f",
        sides[s + 1], kind, n, e, e / n, sx / n, sy / n))
    end
  end
end
local total, px, py = 0, 0, 0
for i = 0, COUNT - 1 do
  total = total + energy(mass[i], vxs[i], vys[i])
  px = px + mass[i] * vxs[i]
  py = py + mass[i] * vys[i]
end
print(string.format("total energy %.6f, momentum %.6f %.6f", total, px, py))
