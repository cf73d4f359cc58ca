-- A small geometry kit over records: star-shaped polygons on a plot of land,
-- their areas, perimeters, centroids and boxes, a count of grid points
-- inside each, and which neighbours' boxes overlap and hold each other's
-- centroid.

local function Pt(x, y) return {x = x, y = y} end
local function Box(x0, y0, x1, y1) return {x0 = x0, y0 = y0, x1 = x1, y1 = y1} end

-- Twelve directions with whole coordinates, in order of angle.
local DIRS = {Pt(5, 0), Pt(4, 3), Pt(3, 4), Pt(0, 5), Pt(-3, 4), Pt(-4, 3),
  Pt(-5, 0), Pt(-4, -3), Pt(-3, -4), Pt(0, -5), Pt(3, -4), Pt(4, -3)}

local function next_rand(s) return (s * 48271) % 2147483647 end

local function make_poly(id, pts)
  local a2, sx, sy = 0, 0, 0
  local n = #pts
  for i = 1, n do
    local p = pts[i]
    local q = pts[i % n + 1]
    local cross = p.x * q.y - q.x * p.y
    a2 = a2 + cross
    sx = sx + (p.x + q.x) * cross
    sy = sy + (p.y + q.y) * cross
  end
  local b = Box(pts[1].x, pts[1].y, pts[1].x, pts[1].y)
  for i = 2, n do
    local p = pts[i]
    b = Box(math.min(b.x0, p.x), math.min(b.y0, p.y), math.max(b.x1, p.x), math.max(b.y1, p.y))
  end
  return {id = id, pts = pts, box = b, area = a2 / 2, cx = sx / (3 * a2), cy = sy / (3 * a2)}
end

local function perimeter(pts)
  local total = 0
  local n = #pts
  for i = 1, n do
    local p = pts[i]
    local q = pts[i % n + 1]
    total = total + math.sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y))
  end
  return total
end

-- Even-odd rule: count the edges a ray to the right crosses.
local function contains(pts, px, py)
  local inside = false
  local n = #pts
  local j = n
  for i = 1, n do
    local a = pts[i]
    local b = pts[j]
    if (a.y > py) ~= (b.y > py) then
      local xi = a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y)
      if px < xi then inside = not inside end
    end
    j = i
  end
  return inside
end

local function overlap(a, b)
  if a.x1 < b.x0 then return false end
  if b.x1 < a.x0 then return false end
  if a.y1 < b.y0 then return false end
  return b.y1 >= a.y0
end

local seed = 77
local polys = {}
for id = 0, 2999 do
  seed = next_rand(seed)
  local cx = seed % 600
  seed = next_rand(seed)
  local cy = seed % 600
  local pts = {}
  for k = 1, 12 do
    local d = DIRS[k]
    seed = next_rand(seed)
    local r = 1 + seed % 4
    pts[k] = Pt(cx + d.x * r, cy + d.y * r)
  end
  polys[#polys + 1] = make_poly(id, pts)
end
local total_area, total_len, total_in = 0, 0, 0
for i = 1, #polys do
  local p = polys[i]
  local len_p = perimeter(p.pts)
  -- Grid points at half steps never fall on a vertex or an edge.
  local count = 0
  local y = p.box.y0 + 0.5
  while y < p.box.y1 do
    local x = p.box.x0 + 0.5
    while x < p.box.x1 do
      if contains(p.pts, x, y) then count = count + 1 end
      x = x + 1
    end
    y = y + 1
  end
  total_area = total_area + p.area
  total_len = total_len + len_p
  total_in = total_in + count
  if (i - 1) % 200 == 0 then
    print(string.format("polygon %d: area %.1f, perimeter %.3f, centroid %d %d (milli), box %dx%d, grid points %d",
      p.id, p.area, len_p, math.floor(p.cx * 1000), math.floor(p.cy * 1000),
      p.box.x1 - p.box.x0, p.box.y1 - p.box.y0, count))
  end
end
-- Neighbours whose boxes overlap, and whose centroids fall inside each other.
local pairs_n, nested = 0, 0
for i = 1, #polys do
  local a = polys[i]
  for j = i + 1, #polys do
    local b = polys[j]
    if overlap(a.box, b.box) then
      pairs_n = pairs_n + 1
      if contains(a.pts, b.cx, b.cy) then nested = nested + 1 end
      if contains(b.pts, a.cx, a.cy) then nested = nested + 1 end
    end
  end
end
print(string.format("%d polygons, area %.1f, perimeter %.3f, grid points %d", #polys, total_area, total_len, total_in))
print(string.format("%d overlapping boxes, %d centroids inside a neighbour", pairs_n, nested))
