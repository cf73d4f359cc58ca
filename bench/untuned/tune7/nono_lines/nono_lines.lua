-- Nonograms from pictures of rectangles, solved by line passes alone.
local seed = 1
local function next_rand(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local function picture(size, rects)
  local rows = {}
  for y = 1, size do
    local row = {}
    for x = 1, size do row[x] = 0 end
    rows[y] = row
  end
  for _ = 1, rects do
    local x0 = next_rand(size)
    local y0 = next_rand(size)
    local w = 1 + next_rand(math.floor(size / 3))
    local h = 1 + next_rand(math.floor(size / 3))
    for y = y0, math.min(size, y0 + h) - 1 do
      local row = rows[y + 1]
      for x = x0, math.min(size, x0 + w) - 1 do row[x + 1] = 1 - row[x + 1] end
    end
  end
  return rows
end

local function clue_of(line)
  local out, run = {}, 0
  for i = 1, #line do
    if line[i] == 1 then run = run + 1
    else
      if run > 0 then out[#out + 1] = run end
      run = 0
    end
  end
  if run > 0 then out[#out + 1] = run end
  return out
end

local function column(rows, x)
  local col = {}
  for y = 1, #rows do col[y] = rows[y][x] end
  return col
end

-- cells from..to-1 (0-based) may all be v
local function may_be(line, from, to, v)
  for i = from, to - 1 do
    local c = line[i + 1]
    if c ~= -1 and c ~= v then return false end
  end
  return true
end

local function place(line, blocks, k, pos, filled, ways)
  local n = #line
  if k == #blocks then
    if may_be(line, pos, n, 0) then return ways + 1 end
    return ways
  end
  local b = blocks[k + 1]
  local rest = 0
  for j = k + 2, #blocks do rest = rest + blocks[j] + 1 end
  local start = pos
  while start + b + rest <= n do
    if not may_be(line, pos, start, 0) then return ways end
    if may_be(line, start, start + b, 1) then
      local gap_ok = true
      if start + b < n then gap_ok = line[start + b + 1] ~= 1 end
      if gap_ok then
        local before = ways
        local nxt = (start + b == n) and n or (start + b + 1)
        ways = place(line, blocks, k + 1, nxt, filled, ways)
        local added = ways - before
        if added > 0 then
          for c = start, start + b - 1 do filled[c + 1] = filled[c + 1] + added end
        end
      end
    end
    start = start + 1
  end
  return ways
end

local function settle(line, blocks)
  local filled = {}
  for i = 1, #line do filled[i] = 0 end
  local ways = place(line, blocks, 0, 0, filled, 0)
  if ways == 0 then return line end
  local out = {}
  for i = 1, #line do
    out[i] = line[i]
    if line[i] == -1 then
      if filled[i] == ways then out[i] = 1 end
      if filled[i] == 0 then out[i] = 0 end
    end
  end
  return out
end

local function same(a, b)
  for i = 1, #a do if a[i] ~= b[i] then return false end end
  return true
end

local function solve(rclues, cclues, size)
  local grid = {}
  for y = 1, size do
    local row = {}
    for x = 1, size do row[x] = -1 end
    grid[y] = row
  end
  local changed, passes = true, 0
  while changed do
    changed = false
    passes = passes + 1
    for y = 1, size do
      local row = settle(grid[y], rclues[y])
      if not same(row, grid[y]) then grid[y] = row; changed = true end
    end
    for x = 1, size do
      local col = column(grid, x)
      local done = settle(col, cclues[x])
      if not same(done, col) then
        for y = 1, size do grid[y][x] = done[y] end
        changed = true
      end
    end
  end
  local unknown, filled = 0, 0
  for y = 1, size do
    for x = 1, size do
      if grid[y][x] == -1 then unknown = unknown + 1 end
      if grid[y][x] == 1 then filled = filled + 1 end
    end
  end
  return passes, unknown, filled
end

seed = 2024
local total_passes, solved = 0, 0
for p = 0, 599 do
  local size = 12 + p % 14
  local pic = picture(size, 6 + p % 7)
  local rclues, cclues = {}, {}
  for y = 1, size do rclues[y] = clue_of(pic[y]) end
  for x = 1, size do cclues[x] = clue_of(column(pic, x)) end
  local passes, unknown, filled = solve(rclues, cclues, size)
  total_passes = total_passes + passes
  if unknown == 0 then solved = solved + 1 end
  if p % 30 == 0 then print(string.format("puzzle %d size %d passes %d unknown %d filled %d", p, size, passes, unknown, filled)) end
end
print(string.format("solved %d passes %d", solved, total_passes))
