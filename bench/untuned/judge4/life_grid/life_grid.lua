-- Conway's game of life on a wrapping grid kept as a list of row lists;
-- the start pattern comes from a small generator.
local function next_seed(seed)
  return (seed * 1109 + 12345) % 65536
end

-- cell (r, c) is grid[r + 1][c + 1]
local function make_grid(size, seed)
  local grid = {}
  for r = 0, size - 1 do
    local row = {}
    for c = 0, size - 1 do
      seed = next_seed(seed)
      if math.floor(seed / 128) % 3 == 0 then
        row[#row + 1] = 1
      else
        row[#row + 1] = 0
      end
    end
    grid[#grid + 1] = row
  end
  return grid
end

local function neighbours(grid, size, r, c)
  local count = 0
  for dr = -1, 1 do
    for dc = -1, 1 do
      if dr ~= 0 or dc ~= 0 then
        local rr = (r + dr + size) % size
        local cc = (c + dc + size) % size
        count = count + grid[rr + 1][cc + 1]
      end
    end
  end
  return count
end

local function step(grid, size)
  local next = {}
  for r = 0, size - 1 do
    local row = {}
    for c = 0, size - 1 do
      local n = neighbours(grid, size, r, c)
      local alive = grid[r + 1][c + 1]
      if n == 3 or (alive == 1 and n == 2) then
        row[#row + 1] = 1
      else
        row[#row + 1] = 0
      end
    end
    next[#next + 1] = row
  end
  return next
end

local function live_count(grid)
  local total = 0
  for r = 1, #grid do
    local row = grid[r]
    for c = 1, #row do
      total = total + row[c]
    end
  end
  return total
end

local size = 60
local grid = make_grid(size, 99)
print("generation 0 live " .. live_count(grid))
for gen = 1, 150 do
  grid = step(grid, size)
  if gen % 30 == 0 then
    print("generation " .. gen .. " live " .. live_count(grid))
  end
end
