-- Paint program without a screen: a canvas of cell records (colour and how
-- many times painted), a list of tools applied one after the other (paint
-- bucket, straight line, filled box) and a count of the colour regions at
-- the end.

local W = 120
local H = 80
local COLORS = 6
local STEPS = 2400
local NAMES = {[0] = "white", "red", "green", "blue", "yellow", "black"}

local function next_seed(s) return (s * 16807) % 2147483647 end

-- Cells count from 0: cell i is at x = i % W, y = i // W.
local function make_canvas(seed)
  local cells = {}
  for y = 0, H - 1 do
    for x = 0, W - 1 do
      seed = next_seed(seed)
      local color = (math.floor(x / 10) + math.floor(y / 8) * 2) % COLORS
      if seed % 10 < 3 then color = seed % COLORS end
      cells[y * W + x] = {color = color, strokes = 0}
    end
  end
  return cells, seed
end

local function paint(cells, i, color)
  cells[i] = {color = color, strokes = cells[i].strokes + 1}
end

-- Fills the 4-connected region of the start cell's colour, breadth first.
local function bucket(cells, x, y, color)
  local start = y * W + x
  local old = cells[start].color
  if old == color then return end
  paint(cells, start, color)
  local queue = {start}
  local head = 1
  while head <= #queue do
    local i = queue[head]
    head = head + 1
    local cx = i % W
    local cy = math.floor(i / W)
    if cx > 0 and cells[i - 1].color == old then
      paint(cells, i - 1, color)
      queue[#queue + 1] = i - 1
    end
    if cx < W - 1 and cells[i + 1].color == old then
      paint(cells, i + 1, color)
      queue[#queue + 1] = i + 1
    end
    if cy > 0 and cells[i - W].color == old then
      paint(cells, i - W, color)
      queue[#queue + 1] = i - W
    end
    if cy < H - 1 and cells[i + W].color == old then
      paint(cells, i + W, color)
      queue[#queue + 1] = i + W
    end
  end
end

-- Bresenham's line, both ends drawn.
local function line(cells, x0, y0, x1, y1, color)
  local dx = math.abs(x1 - x0)
  local dy = -math.abs(y1 - y0)
  local sx = 1
  if x0 > x1 then sx = -1 end
  local sy = 1
  if y0 > y1 then sy = -1 end
  local err = dx + dy
  local x, y = x0, y0
  while true do
    paint(cells, y * W + x, color)
    if x == x1 and y == y1 then break end
    local e2 = 2 * err
    if e2 >= dy then
      err = err + dy
      x = x + sx
    end
    if e2 <= dx then
      err = err + dx
      y = y + sy
    end
  end
end

local function box(cells, x0, y0, w, h, color)
  for y = y0, math.min(y0 + h, H) - 1 do
    for x = x0, math.min(x0 + w, W) - 1 do
      paint(cells, y * W + x, color)
    end
  end
end

local function apply(cells, tool)
  if tool.kind == "bucket" then
    bucket(cells, tool.x, tool.y, tool.color)
  elseif tool.kind == "line" then
    line(cells, tool.x, tool.y, tool.x1, tool.y1, tool.color)
  else
    box(cells, tool.x, tool.y, tool.w, tool.h, tool.color)
  end
end

local function make_tools(count, seed)
  local tools = {}
  while #tools < count do
    seed = next_seed(seed)
    local kind = seed % 20
    seed = next_seed(seed)
    local x = seed % W
    seed = next_seed(seed)
    local y = seed % H
    seed = next_seed(seed)
    local c = seed % COLORS
    seed = next_seed(seed)
    if kind < 12 then
      tools[#tools + 1] = {kind = "bucket", x = x, y = y, color = c}
    elseif kind < 17 then
      local x1 = seed % W
      seed = next_seed(seed)
      tools[#tools + 1] = {kind = "line", x = x, y = y, x1 = x1, y1 = seed % H, color = c}
    else
      local w = 1 + seed % 20
      seed = next_seed(seed)
      tools[#tools + 1] = {kind = "box", x = x, y = y, w = w, h = 1 + seed % 12, color = c}
    end
  end
  return tools, seed
end

local function tool_name(t)
  if t.kind == "bucket" then
    return string.format("bucket %s at %d,%d", NAMES[t.color], t.x, t.y)
  elseif t.kind == "line" then
    return string.format("line %s from %d,%d to %d,%d", NAMES[t.color], t.x, t.y, t.x1, t.y1)
  end
  return string.format("box %s %dx%d at %d,%d", NAMES[t.color], t.w, t.h, t.x, t.y)
end

local function checksum(cells)
  local sum = 0
  for i = 0, W * H - 1 do
    sum = (sum * 31 + cells[i].color * 7 + cells[i].strokes) % 1000000007
  end
  return sum
end

-- Counts regions per colour with a second breadth-first walk over a table
-- of seen marks; gives the regions per colour and the largest region.
local function regions(cells)
  local seen = {}
  for i = 0, W * H - 1 do seen[i] = false end
  local counts = {}
  for c = 0, COLORS - 1 do counts[c] = 0 end
  local largest = 0
  for s = 0, W * H - 1 do
    if not seen[s] then
      local color = cells[s].color
      counts[color] = counts[color] + 1
      seen[s] = true
      local queue = {s}
      local head = 1
      while head <= #queue do
        local i = queue[head]
        head = head + 1
        local cx = i % W
        local cy = math.floor(i / W)
        local around = {}
        if cx > 0 then around[#around + 1] = i - 1 end
        if cx < W - 1 then around[#around + 1] = i + 1 end
        if cy > 0 then around[#around + 1] = i - W end
        if cy < H - 1 then around[#around + 1] = i + W end
        for k = 1, #around do
          local j = around[k]
          if not seen[j] and cells[j].color == color then
            seen[j] = true
            queue[#queue + 1] = j
          end
        end
      end
      if #queue > largest then largest = #queue end
    end
  end
  return counts, largest
end

local function report(cells)
  local counts, largest = regions(cells)
  local parts = {}
  for c = 0, COLORS - 1 do
    parts[#parts + 1] = NAMES[c] .. " " .. string.format("%d", counts[c])
  end
  print(string.format("  regions: %s; largest %d cells", table.concat(parts, ", "), largest))
end

local cells, seed = make_canvas(99)
local tools
tools, seed = make_tools(STEPS, seed)
print(string.format("canvas %dx%d, %d tools, check %d", W, H, #tools, checksum(cells)))
report(cells)
for k = 1, #tools do
  apply(cells, tools[k])
  if k % 400 == 0 then
    print(string.format("after %d (%s): check %d", k, tool_name(tools[k]), checksum(cells)))
    report(cells)
  end
end
local strokes, most = 0, 0
for i = 0, W * H - 1 do
  strokes = strokes + cells[i].strokes
  if cells[i].strokes > cells[most].strokes then most = i end
end
print(string.format("strokes %d, most painted cell %d,%d (%d times)", strokes, most % W, math.floor(most / W), cells[most].strokes))
