-- Breadth-first search on a generated grid maze: walls come from a small
-- pseudo-random generator; many start/goal pairs, summed path lengths.
local function next_seed(seed)
  return (seed * 1109 + 12345) % 65536
end

local function make_grid(w, h, seed)
  local cells = {}
  for i = 1, w * h do
    seed = next_seed(seed)
    if math.floor(seed / 64) % 100 < 30 then
      cells[i] = 1
    else
      cells[i] = 0
    end
  end
  return cells
end

-- cells are numbered from 0; the tables hold cell c at index c + 1
local function shortest_path(grid, w, h, start, goal)
  local dist = {}
  for i = 1, w * h do dist[i] = -1 end
  dist[start + 1] = 0
  local queue = { start }
  local head = 1
  while head <= #queue do
    local cur = queue[head]
    head = head + 1
    if cur == goal then
      return dist[cur + 1]
    end
    local x = cur % w
    local y = math.floor(cur / w)
    local d = dist[cur + 1] + 1
    if x > 0 then
      local n = cur - 1
      if grid[n + 1] == 0 and dist[n + 1] == -1 then
        dist[n + 1] = d
        queue[#queue + 1] = n
      end
    end
    if x < w - 1 then
      local n = cur + 1
      if grid[n + 1] == 0 and dist[n + 1] == -1 then
        dist[n + 1] = d
        queue[#queue + 1] = n
      end
    end
    if y > 0 then
      local n = cur - w
      if grid[n + 1] == 0 and dist[n + 1] == -1 then
        dist[n + 1] = d
        queue[#queue + 1] = n
      end
    end
    if y < h - 1 then
      local n = cur + w
      if grid[n + 1] == 0 and dist[n + 1] == -1 then
        dist[n + 1] = d
        queue[#queue + 1] = n
      end
    end
  end
  return -1
end

local w, h = 64, 64
local grid = make_grid(w, h, 7)
local seed = 99
local total, found, missing = 0, 0, 0
for pair = 1, 500 do
  seed = next_seed(seed)
  local s = seed % (w * h)
  seed = next_seed(seed)
  local g = seed % (w * h)
  -- start and goal are always open
  grid[s + 1] = 0
  grid[g + 1] = 0
  local steps = shortest_path(grid, w, h, s, g)
  if steps < 0 then
    missing = missing + 1
  else
    found = found + 1
    total = total + steps
  end
end
print("pairs found: " .. found)
print("pairs unreachable: " .. missing)
print("total path length: " .. total)
