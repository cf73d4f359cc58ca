-- Cross-stitch charts: each chart is painted from a few shapes into rows
-- of one-character cells, joined into text rows, then counted.

local W, H, CHARTS = 240, 180, 60
local PAL = ".#@%&*+=oxsw"
local NCOL = 12

local function next_seed(s) return (s * 16807) % 2147483647 end

local function pal(k) return PAL:sub(k + 1, k + 1) end
local function pal_index(c) return (PAL:find(c, 1, true)) - 1 end

local function make_shapes(seed)
  local s = next_seed(seed)
  local n = 6 + s % 7
  local shapes = {}
  for i = 1, n do
    s = next_seed(s); local kind = s % 4
    s = next_seed(s); local cx = s % W
    s = next_seed(s); local cy = s % H
    s = next_seed(s); local size = 8 + s % 40
    s = next_seed(s); local colour = 1 + s % 11
    shapes[#shapes + 1] = {kind, cx, cy, size, colour}
  end
  return shapes, s
end

local function blank_grid()
  local grid = {}
  for y = 1, H do
    local row = {}
    for x = 1, W do row[x] = "." end
    grid[y] = row
  end
  return grid
end

local function covers(kind, x, y, dx, dy, size)
  local d = dx * dx + dy * dy
  if kind == 0 then return d <= size * size end
  if kind == 1 then return math.abs(dy) <= math.floor(size / 2) end
  if kind == 2 then return d <= size * size and d >= (size - 4) * (size - 4) end
  return x % 3 == 0 and y % 3 == 0
end

local function paint(grid, shape)
  local kind, cx, cy, size = shape[1], shape[2], shape[3], shape[4]
  local ch = pal(shape[5])
  for y = math.max(0, cy - size), math.min(H - 1, cy + size) do
    local row = grid[y + 1]
    for x = math.max(0, cx - size), math.min(W - 1, cx + size) do
      if covers(kind, x, y, x - cx, y - cy, size) then row[x + 1] = ch end
    end
  end
end

local function zeros(n)
  local t = {}
  for i = 0, n - 1 do t[i] = 0 end
  return t
end

local function at(row, x) return row:sub(x + 1, x + 1) end

local function best_block(rows)
  local best = {0, 0, 0}
  for by = 0, math.floor(H / 10) - 1 do
    for bx = 0, math.floor(W / 10) - 1 do
      local seen = zeros(NCOL)
      local distinct = 0
      for y = by * 10, by * 10 + 9 do
        local row = rows[y + 1]
        for x = bx * 10, bx * 10 + 9 do
          local k = pal_index(at(row, x))
          if seen[k] == 0 then
            seen[k] = 1
            distinct = distinct + 1
          end
        end
      end
      if distinct > best[3] then best = {bx, by, distinct} end
    end
  end
  return best
end

local function count_chart(rows)
  local counts, runs = zeros(NCOL), zeros(NCOL)
  local lonely, outline = 0, 0
  for y = 0, H - 1 do
    local row = rows[y + 1]
    local above = y > 0 and rows[y] or ""
    local below = y < H - 1 and rows[y + 2] or ""
    for x = 0, W - 1 do
      local c = at(row, x)
      local k = pal_index(c)
      counts[k] = counts[k] + 1
      local left = x > 0 and at(row, x - 1) or ""
      local right = x < W - 1 and at(row, x + 1) or ""
      local up = y > 0 and at(above, x) or ""
      local down = y < H - 1 and at(below, x) or ""
      if c ~= left then runs[k] = runs[k] + 1 end
      if k > 0 and c ~= left and c ~= right and c ~= up and c ~= down then
        lonely = lonely + 1
      end
      if right ~= "" and right ~= c then outline = outline + 1 end
      if down ~= "" and down ~= c then outline = outline + 1 end
    end
  end
  return counts, runs, lonely, outline, best_block(rows)
end

local function downsample(rows)
  local out = {}
  for by = 0, math.floor(H / 6) - 1 do
    local line = {}
    for bx = 0, math.floor(W / 6) - 1 do
      local tally = zeros(NCOL)
      for y = by * 6, by * 6 + 5 do
        for x = bx * 6, bx * 6 + 5 do
          local k = pal_index(at(rows[y + 1], x))
          tally[k] = tally[k] + 1
        end
      end
      local top = 0
      for k = 1, NCOL - 1 do
        if tally[k] > tally[top] then top = k end
      end
      line[#line + 1] = pal(top)
    end
    out[#out + 1] = table.concat(line)
  end
  return out
end

local seed = 20270104
local totals = zeros(NCOL)
local last
for chart = 0, CHARTS - 1 do
  local shapes
  shapes, seed = make_shapes(seed)
  local grid = blank_grid()
  for i = 1, #shapes do paint(grid, shapes[i]) end
  local rows = {}
  for y = 1, H do rows[y] = table.concat(grid[y]) end
  local counts, runs, lonely, outline, b = count_chart(rows)
  local stitches = 0
  for k = 0, NCOL - 1 do
    totals[k] = totals[k] + counts[k]
    if k > 0 then stitches = stitches + counts[k] end
  end
  if chart % 4 == 0 then
    print(string.format("chart %d: %d shapes, %d stitches, %d lonely, outline %d, block (%d, %d) has %d colours",
      chart, #shapes, stitches, lonely, outline, b[1], b[2], b[3]))
    local line = " "
    for k = 1, NCOL - 1 do
      if counts[k] > 0 then line = line .. string.format(" %s:%d/%d", pal(k), counts[k], runs[k]) end
    end
    print(line)
  end
  last = rows
end
print("thread over all charts:")
for k = 1, NCOL - 1 do
  if totals[k] > 0 then
    local metres = totals[k] * 13 / 1000
    print(string.format("  %s %d stitches, %.1f m, %d skeins", pal(k), totals[k], metres, math.ceil(metres / 8)))
  end
end
print("last chart, one cell per 6x6 block:")
for _, line in ipairs(downsample(last)) do print(line) end
