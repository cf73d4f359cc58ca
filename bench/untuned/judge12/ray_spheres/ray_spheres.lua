-- A small ray tracer: a few spheres on a big ground sphere, one point
-- light with shadows and one bounce of reflection. It prints a picture in
-- characters and checksums of the brightness of every pixel.

local function vec(x, y, z) return { x = x, y = y, z = z } end
local function add(a, b) return vec(a.x + b.x, a.y + b.y, a.z + b.z) end
local function sub(a, b) return vec(a.x - b.x, a.y - b.y, a.z - b.z) end
local function scale(a, s) return vec(a.x * s, a.y * s, a.z * s) end
local function dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
local function unit(a) return scale(a, 1 / math.sqrt(dot(a, a))) end

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_scene(count, seed)
  local balls = { { c = vec(0, 0 - 1000, 0), r = 999, shade = 0.6, refl = 0.1 } }
  local s = seed
  for _ = 1, count do
    s = next_seed(s)
    local x = (s / 2147483647) * 8 - 4
    s = next_seed(s)
    local z = (s / 2147483647) * 6 + 1
    s = next_seed(s)
    local r = (s / 2147483647) * 0.6 + 0.3
    s = next_seed(s)
    local shade = (s / 2147483647) * 0.7 + 0.3
    s = next_seed(s)
    local refl = 0
    if s % 3 == 0 then refl = 0.5 end
    balls[#balls + 1] = { c = vec(x, r - 1, z), r = r, shade = shade, refl = refl }
  end
  return balls
end

-- Index of the nearest ball hit and its distance, or nil.
local function nearest(balls, orig, dir)
  local best, which = 1000000, nil
  for i = 1, #balls do
    local b = balls[i]
    local oc = sub(orig, b.c)
    local half = dot(oc, dir)
    local c = dot(oc, oc) - b.r * b.r
    local disc = half * half - c
    if disc > 0 then
      local t = 0 - half - math.sqrt(disc)
      if t < 0.001 then t = 0 - half + math.sqrt(disc) end
      if t > 0.001 and t < best then
        best, which = t, i
      end
    end
  end
  return which, best
end

local function sky(dir) return 0.2 + 0.3 * dir.y end

local trace

local function shade_hit(balls, light, orig, dir, depth, which, t)
  local b = balls[which]
  local p = add(orig, scale(dir, t))
  local n = unit(sub(p, b.c))
  local l = unit(sub(light, p))
  local diff = dot(n, l)
  if diff < 0 then diff = 0 end
  if diff > 0 then
    if nearest(balls, p, l) then diff = diff * 0.3 end
  end
  local col = b.shade * (0.1 + 0.9 * diff)
  if depth < 2 and b.refl > 0 then
    local r = sub(dir, scale(n, 2 * dot(dir, n)))
    col = col * (1 - b.refl) + b.refl * trace(balls, light, p, r, depth + 1)
  end
  return col
end

trace = function(balls, light, orig, dir, depth)
  local which, t = nearest(balls, orig, dir)
  if which then return shade_hit(balls, light, orig, dir, depth, which, t) end
  return sky(dir)
end

local function level(col)
  local q = math.floor(col * 10)
  if q < 0 then q = 0 end
  if q > 9 then q = 9 end
  return q
end

local width, height = 480, 360
local balls = make_scene(16, 20271)
local light = vec(0 - 3, 8, 0 - 2)
local eye = vec(0, 1, 0 - 5)
local ramp = " .:-=+*#%@"
local total, check, lit = 0, 0, 0
for py = 0, height - 1 do
  local line = {}
  for px = 0, width - 1 do
    local dir = unit(vec((px - width / 2) / height, (height / 2 - py) / height, 1.2))
    local col = trace(balls, light, eye, dir, 0)
    local q = level(col)
    total = total + col
    check = (check * 31 + q + 1) % 1000003
    if q >= 5 then lit = lit + 1 end
    if py % 16 == 0 and px % 8 == 0 then line[#line + 1] = ramp:sub(q + 1, q + 1) end
  end
  if py % 16 == 0 then print("|" .. table.concat(line) .. "|") end
end
print(string.format("pixels %d lit %d checksum %d", width * height, lit, check))
print(string.format("brightness %.6f", total))
