-- A height map of reals kept as a list of rows, grown from random hills.
-- Every round it is smoothed by a 3x3 box (edges clamped), eroded (a cell
-- higher than its lowest neighbour by more than a slope sheds part of the
-- step), and turned a quarter to the right. Every few rounds the levels
-- are counted into a histogram of twelve bins between the lowest and
-- highest cell, and the mean height is printed with it.
local function fmt(x) return string.format("%d", x) end
local function real(x) return string.format("%.6f", x) end

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_map(w, h, seed)
  local s = seed
  local hills = {}
  for _ = 1, 24 do
    s = next_seed(s)
    local hx = s % w
    s = next_seed(s)
    local hy = s % h
    s = next_seed(s)
    hills[#hills + 1] = {hx, hy, 5 + (s % 1000) / 100}
  end
  local map = {}
  for y = 0, h - 1 do
    local row = {}
    for x = 0, w - 1 do
      local v = 0.0
      for k = 1, #hills do
        local hill = hills[k]
        local dx = x - hill[1]
        local dy = y - hill[2]
        v = v + hill[3] / (1 + (dx * dx + dy * dy) / 60)
      end
      s = next_seed(s)
      row[#row + 1] = v + (s % 100) / 50
    end
    map[#map + 1] = row
  end
  return map
end

local function smooth(map, w, h)
  local out = {}
  for y = 1, h do
    local up = y - 1
    if up < 1 then up = 1 end
    local down = y + 1
    if down > h then down = h end
    local row = {}
    for x = 1, w do
      local l = x - 1
      if l < 1 then l = 1 end
      local r = x + 1
      if r > w then r = w end
      local sum = map[up][l] + map[up][x] + map[up][r]
      sum = sum + map[y][l] + map[y][x] + map[y][r]
      sum = sum + map[down][l] + map[down][x] + map[down][r]
      row[#row + 1] = sum / 9
    end
    out[#out + 1] = row
  end
  return out
end

local function erode(map, w, h, slope)
  local out = {}
  for y = 1, h do
    local row = {}
    for x = 1, w do
      local here = map[y][x]
      local low = here
      low = math.min(low, map[math.max(y - 1, 1)][x])
      low = math.min(low, map[math.min(y + 1, h)][x])
      low = math.min(low, map[y][math.max(x - 1, 1)])
      low = math.min(low, map[y][math.min(x + 1, w)])
      local step = here - low
      if step > slope then
        row[#row + 1] = here - (step - slope) * 0.3
      else
        row[#row + 1] = here + 0.01
      end
    end
    out[#out + 1] = row
  end
  return out
end

local function turn_right(map, w, h)
  local out = {}
  for x = 1, w do
    local row = {}
    for y = h, 1, -1 do row[#row + 1] = map[y][x] end
    out[#out + 1] = row
  end
  return out
end

local function histogram(map, w, h)
  local lo = map[1][1]
  local hi = lo
  local total = 0.0
  for y = 1, h do
    local row = map[y]
    for x = 1, w do
      local v = row[x]
      if v < lo then lo = v end
      if v > hi then hi = v end
      total = total + v
    end
  end
  local bins = {}
  for k = 1, 12 do bins[k] = 0 end
  local width = (hi - lo) / 12
  for y = 1, h do
    local row = map[y]
    for x = 1, w do
      local k = math.min(math.floor((row[x] - lo) / width), 11)
      bins[k + 1] = bins[k + 1] + 1
    end
  end
  local line = "  low " .. real(lo) .. " high " .. real(hi) .. " mean " .. real(total / (w * h)) .. " bins"
  for k = 1, 12 do line = line .. " " .. fmt(bins[k]) end
  print(line)
end

local w, h = 240, 180
local map = make_map(w, h, 777)
for round = 1, 100 do
  map = erode(smooth(map, w, h), w, h, 0.05)
  map = turn_right(map, w, h)
  w, h = h, w
  if round % 10 == 0 then
    print("round " .. fmt(round) .. " size " .. fmt(w) .. "x" .. fmt(h))
    histogram(map, w, h)
  end
end
