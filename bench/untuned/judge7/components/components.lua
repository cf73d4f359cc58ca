-- Generates grids of walls and open cells, labels the open cells into
-- connected regions with a breadth-first flood fill (4- and 8-neighbour),
-- and reports how many regions there are, their sizes and a checksum.

local function next_rand(s) return (s * 48271) % 2147483647 end

local function make_grid(w, h, density, seed)
  local cells = {}
  local s = seed
  for i = 0, w * h - 1 do
    s = next_rand(s)
    if s % 100 < density then cells[i] = 1 else cells[i] = 0 end
  end
  return cells
end

-- Answers regions, largest, singles, checksum, bounding area of the largest.
local function label_regions(cells, w, h, dxs, dys)
  local n = w * h
  local labels = {}
  for i = 0, n - 1 do labels[i] = 0 end
  local regions, largest, singles, big_area = 0, 0, 0, 0
  for cell = 0, n - 1 do
    if cells[cell] == 0 and labels[cell] == 0 then
      regions = regions + 1
      labels[cell] = regions
      local queue = { cell }
      local head = 1
      local min_x, max_x, min_y, max_y = w, 0, h, 0
      while head <= #queue do
        local cur = queue[head]
        head = head + 1
        local cx = cur % w
        local cy = math.floor(cur / w)
        if cx < min_x then min_x = cx end
        if cx > max_x then max_x = cx end
        if cy < min_y then min_y = cy end
        if cy > max_y then max_y = cy end
        for d = 1, #dxs do
          local nx = cx + dxs[d]
          local ny = cy + dys[d]
          if nx >= 0 and nx < w and ny >= 0 and ny < h then
            local j = ny * w + nx
            if cells[j] == 0 and labels[j] == 0 then
              labels[j] = regions
              queue[#queue + 1] = j
            end
          end
        end
      end
      local size = #queue
      if size == 1 then singles = singles + 1 end
      if size > largest then
        largest = size
        big_area = (max_x - min_x + 1) * (max_y - min_y + 1)
      end
    end
  end
  local checksum = 0
  for k = 0, n - 1 do
    checksum = (checksum * 31 + labels[k]) % 1000000007
  end
  return { regions, largest, singles, checksum, big_area }
end

local function size_report(r)
  return string.format("%d regions, largest %d (box %d), %d singles, checksum %d", r[1], r[2], r[5], r[3], r[4])
end

local w, h = 320, 200
local four_x, four_y = { 1, -1, 0, 0 }, { 0, 0, 1, -1 }
local eight_x = { 1, -1, 0, 0, 1, 1, -1, -1 }
local eight_y = { 0, 0, 1, -1, 1, -1, 1, -1 }
local total4, total8 = 0, 0
local grid_no = 0
local density = 25
while density <= 70 do
  local cells = make_grid(w, h, density, 12345 + grid_no * 7919)
  local r4 = label_regions(cells, w, h, four_x, four_y)
  local r8 = label_regions(cells, w, h, eight_x, eight_y)
  print("walls " .. density .. "%  4-way: " .. size_report(r4) .. "  8-way: " .. size_report(r8))
  total4 = total4 + r4[1]
  total8 = total8 + r8[1]
  grid_no = grid_no + 1
  density = density + 5
end
print("grids " .. grid_no .. " of " .. w .. "x" .. h .. ": regions 4-way " .. total4 .. ", 8-way " .. total8)
