-- Convex hulls of random point clouds (Andrew's monotone chain): sort the
-- points by x then y, build the lower and upper chains with a stack, then
-- report each hull's size, area and perimeter.

local function next_rand(s) return (s * 48271) % 2147483647 end

local function Point(x, y) return { x = x, y = y } end

local function less(a, b)
  if a.x ~= b.x then return a.x < b.x end
  return a.y < b.y
end

-- Shell sort with the 1, 4, 13, 40... gaps (indexes from 0 for the gaps).
local function sort_points(ps)
  local n = #ps
  local gap = 1
  while gap < n / 3 do gap = gap * 3 + 1 end
  while gap >= 1 do
    for i = gap, n - 1 do
      local p = ps[i + 1]
      local j = i
      while j >= gap and less(p, ps[j - gap + 1]) do
        ps[j + 1] = ps[j - gap + 1]
        j = j - gap
      end
      ps[j + 1] = p
    end
    gap = math.floor(gap / 3)
  end
  return ps
end

-- Positive when o -> a -> b turns left.
local function cross(o, a, b) return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x) end

local function hull_of(ps)
  local n = #ps
  local h = {}
  local k = 0
  -- The lower chain up the sorted points, then the upper chain back down.
  for i = 1, n do
    local p = ps[i]
    while k >= 2 and cross(h[k - 1], h[k], p) <= 0 do k = k - 1 end
    k = k + 1
    h[k] = p
  end
  local floor_k = k + 1
  for i = n - 1, 1, -1 do
    local p = ps[i]
    while k >= floor_k and cross(h[k - 1], h[k], p) <= 0 do k = k - 1 end
    k = k + 1
    h[k] = p
  end
  -- The last point pushed is the first one again.
  local out = {}
  for j = 1, k - 1 do out[j] = h[j] end
  return out
end

local function area_of(hull)
  local sum = 0
  local n = #hull
  for i = 1, n do
    local a = hull[i]
    local b = hull[i % n + 1]
    sum = sum + a.x * b.y - b.x * a.y
  end
  return sum / 2
end

local function perimeter_of(hull)
  local sum = 0
  local n = #hull
  for i = 1, n do
    local a = hull[i]
    local b = hull[i % n + 1]
    sum = sum + math.sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y))
  end
  return sum
end

local seed = 777
local total_points, total_area = 0, 0
for round = 0, 599 do
  -- Points in a disc-ish cloud: a square with its corners cut off.
  local ps = {}
  local size = 1500 + (round % 5) * 250
  while #ps < size do
    seed = next_rand(seed)
    local x = seed % 20001 - 10000
    seed = next_rand(seed)
    local y = seed % 20001 - 10000
    if math.abs(x) + math.abs(y) <= 15000 then ps[#ps + 1] = Point(x, y) end
  end
  local sorted = sort_points(ps)
  local hull = hull_of(sorted)
  local area = area_of(hull)
  if round < 3 then
    print(string.format("round %d: lowest-left point (%d, %d)", round, hull[1].x, hull[1].y))
  end
  if round % 25 == 0 then print(string.format("round %d: %d points, hull of %d, area %.1f, perimeter %.6f",
    round, size, #hull, area, perimeter_of(hull))) end
  total_points = total_points + #hull
  total_area = total_area + area
end
print(string.format("hull points %d, total area %.1f", total_points, total_area))
