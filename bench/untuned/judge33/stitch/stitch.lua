-- Cross-stitch charts: each chart is drawn from a few shapes (discs, boxes,
-- rings, dotted stripes) in thread symbols, then counted as a stitcher
-- would: stitches and horizontal runs per colour, lone stitches, the
-- length of back-stitch outline, and the busiest 10x10 block. The thread
-- needed over all charts is summed up in skeins.

local fmt = string.format
local floor, ceil, abs = math.floor, math.ceil, math.abs
local sub, find = string.sub, string.find

local SYMBOLS = "xo+#*@%="
local NAMES = {"red", "orange", "yellow", "green", "teal", "blue", "violet", "brown"}
local W, H = 240, 180
local CHARTS = 60

local seed = 777
local function next_seed()
  seed = (seed * 16807) % 2147483647
  return seed
end

local function make_shapes(count)
  local shapes = {}
  for i = 1, count do
    local kind = next_seed() % 4
    local s = next_seed() % 8
    local sym = sub(SYMBOLS, s + 1, s + 1)
    local a = next_seed() % W
    local b = next_seed() % H
    local c = 5 + next_seed() % 45
    local d = next_seed() % 40
    local shape
    if kind == 0 then
      shape = {kind = "disc", cx = a, cy = b, r = c, sym = sym}
    elseif kind == 1 then
      shape = {kind = "box", x0 = a, y0 = b, x1 = a + c + d, y1 = b + floor(d / 2) + 3, sym = sym}
    elseif kind == 2 then
      shape = {kind = "dots", cx = a, cy = b, r = c + 10, k = 3 + d % 5, sym = sym}
    else
      shape = {kind = "ring", cx = a, cy = b, r1 = c, r2 = c + 2 + d % 4, sym = sym}
    end
    shapes[i] = shape
  end
  return shapes
end

local function covers(sh, x, y)
  local kind = sh.kind
  if kind == "disc" then
    return (x - sh.cx) * (x - sh.cx) + (y - sh.cy) * (y - sh.cy) <= sh.r * sh.r
  elseif kind == "box" then
    return x >= sh.x0 and x <= sh.x1 and y >= sh.y0 and y <= sh.y1
  elseif kind == "dots" then
    return abs(x - sh.cx) <= sh.r and abs(y - sh.cy) <= sh.r and (x + y) % sh.k == 0
  else
    local d2 = (x - sh.cx) * (x - sh.cx) + (y - sh.cy) * (y - sh.cy)
    return d2 >= sh.r1 * sh.r1 and d2 <= sh.r2 * sh.r2
  end
end

-- The chart as one string per row, "." where nothing is stitched.
local function draw(shapes)
  local rows = {}
  for y = 0, H - 1 do
    local cells = {}
    for x = 0, W - 1 do
      local sym = "."
      for i = 1, #shapes do
        if covers(shapes[i], x, y) then sym = shapes[i].sym end
      end
      cells[x + 1] = sym
    end
    rows[y + 1] = table.concat(cells)
  end
  return rows
end

local function at(rows, x, y)
  if x < 0 or y < 0 or x >= W or y >= H then return "." end
  return sub(rows[y + 1], x + 1, x + 1)
end

local function busiest_block(rows)
  local bbx, bby, bused = 0, 0, -1
  for by = 0, H / 10 - 1 do
    for bx = 0, W / 10 - 1 do
      local seen = {}
      for y = by * 10, by * 10 + 9 do
        local row = rows[y + 1]
        for x = bx * 10, bx * 10 + 9 do
          local ch = sub(row, x + 1, x + 1)
          if ch ~= "." then seen[ch] = true end
        end
      end
      local used = 0
      for _ in pairs(seen) do used = used + 1 end
      if used > bused then bbx, bby, bused = bx, by, used end
    end
  end
  return bbx, bby, bused
end

local function count_chart(rows)
  local counts, run_counts = {}, {}
  for k = 1, 8 do counts[k] = 0; run_counts[k] = 0 end
  local lone, outline = 0, 0
  for y = 0, H - 1 do
    local row = rows[y + 1]
    for x = 0, W - 1 do
      local ch = sub(row, x + 1, x + 1)
      local right = at(rows, x + 1, y)
      local down = at(rows, x, y + 1)
      if ch ~= "." then
        local k = find(SYMBOLS, ch, 1, true)
        counts[k] = counts[k] + 1
        local left = at(rows, x - 1, y)
        if left ~= ch then run_counts[k] = run_counts[k] + 1 end
        if left ~= ch and right ~= ch and down ~= ch and at(rows, x, y - 1) ~= ch then lone = lone + 1 end
      end
      if right ~= ch and (ch ~= "." or right ~= ".") then outline = outline + 1 end
      if down ~= ch and (ch ~= "." or down ~= ".") then outline = outline + 1 end
    end
  end
  local bx, by, bused = busiest_block(rows)
  local stitches, colours, runs = 0, 0, 0
  for k = 1, 8 do
    stitches = stitches + counts[k]
    runs = runs + run_counts[k]
    if counts[k] > 0 then colours = colours + 1 end
  end
  return {stitches = stitches, colours = colours, runs = runs, lone = lone, outline = outline,
          block_x = bx, block_y = by, block_colours = bused, counts = counts, run_counts = run_counts}
end

local totals, total_runs = {}, {}
for k = 1, 8 do totals[k] = 0; total_runs[k] = 0 end
local all_lone, all_outline = 0, 0
local last
for n = 0, CHARTS - 1 do
  local shapes = make_shapes(6 + n % 7)
  local rows = draw(shapes)
  local s = count_chart(rows)
  if n % 4 == 0 then
    print(fmt("chart %d: %d shapes, %d stitches in %d colours, %d runs, %d lone, outline %d, busiest block (%d, %d) with %d colours",
    n + 1, #shapes, s.stitches, s.colours, s.runs, s.lone, s.outline, s.block_x, s.block_y, s.block_colours))
  end
  for k = 1, 8 do
    totals[k] = totals[k] + s.counts[k]
    total_runs[k] = total_runs[k] + s.run_counts[k]
  end
  all_lone = all_lone + s.lone
  all_outline = all_outline + s.outline
  last = rows
end
print("thread over all charts (3 cm a stitch, 10 cm a run end, 800 cm a skein):")
for k = 1, 8 do
  local cm = totals[k] * 3 + total_runs[k] * 10
  print(fmt("  %s %s: %d stitches, %d runs, %.2f m, %d skeins", sub(SYMBOLS, k, k), NAMES[k], totals[k], total_runs[k], cm / 100, ceil(cm / 800)))
end
print(fmt("lone stitches %d, back-stitch outline %d", all_lone, all_outline))
print("last chart, every 12th row and 6th column:")
for y = 0, H - 1, 12 do
  local line = {}
  for x = 0, W - 1, 6 do line[#line + 1] = sub(last[y + 1], x + 1, x + 1) end
  print("  " .. table.concat(line))
end
