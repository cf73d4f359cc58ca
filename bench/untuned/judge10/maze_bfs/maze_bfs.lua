-- Maze solver: carves mazes on a text grid with a depth-first backtracker
-- driven by its own pseudo-random generator, knocks a few extra holes in
-- the walls, then finds shortest paths by breadth-first search.

local function next_rand(s) return (s * 16807) % 2147483647 end

local dirs = { {1, 0}, {0, 1}, {-1, 0}, {0, -1} }

local function wall_grid(w, h)
  local grid = {}
  for y = 0, h - 1 do
    local row = {}
    for x = 0, w - 1 do row[x] = "#" end
    grid[y] = row
  end
  return grid
end

-- Depth-first backtracker over the odd cells; gives rows as texts, seed.
local function make_maze(w, h, seed)
  local grid = wall_grid(w, h)
  grid[1][1] = "."
  local stack = { {1, 1} }
  local s = seed
  while #stack > 0 do
    local top = stack[#stack]
    local cx, cy = top[1], top[2]
    local options = {}
    for _, d in ipairs(dirs) do
      local nx, ny = cx + d[1] * 2, cy + d[2] * 2
      if nx >= 1 and ny >= 1 and nx <= w - 2 and ny <= h - 2 and grid[ny][nx] == "#" then
        options[#options + 1] = d
      end
    end
    if #options == 0 then
      stack[#stack] = nil
    else
      s = next_rand(s)
      local d = options[s % #options + 1]
      grid[cy + d[2]][cx + d[1]] = "."
      grid[cy + d[2] * 2][cx + d[1] * 2] = "."
      stack[#stack + 1] = { cx + d[1] * 2, cy + d[2] * 2 }
    end
  end
  -- Extra holes: a wall between two open cells in a line may go.
  local tries = math.floor(w * h / 40)
  for t = 1, tries do
    s = next_rand(s)
    local x = 1 + s % (w - 2)
    s = next_rand(s)
    local y = 1 + s % (h - 2)
    if grid[y][x] == "#" then
      local across = grid[y][x - 1] == "." and grid[y][x + 1] == "."
      local down = grid[y - 1][x] == "." and grid[y + 1][x] == "."
      if across or down then grid[y][x] = "." end
    end
  end
  local rows = {}
  for y = 0, h - 1 do
    local row = grid[y]
    local parts = {}
    for x = 0, w - 1 do parts[#parts + 1] = row[x] end
    rows[#rows + 1] = table.concat(parts)
  end
  return rows, s
end

local function is_open(rows, x, y)
  if y < 0 or y >= #rows then return false end
  local row = rows[y + 1]
  if x < 0 or x >= #row then return false end
  return row:sub(x + 1, x + 1) ~= "#"
end

-- Breadth-first search from (sx, sy): distance of every cell, -1 if unseen.
local function bfs(rows, sx, sy)
  local w, h = #rows[1], #rows
  local dist = {}
  for i = 0, w * h - 1 do dist[i] = -1 end
  dist[sy * w + sx] = 0
  local queue = { sy * w + sx }
  local head = 1
  while head <= #queue do
    local at = queue[head]
    head = head + 1
    local x, y = at % w, math.floor(at / w)
    for k = 1, 4 do
      local nx, ny = x + dirs[k][1], y + dirs[k][2]
      if is_open(rows, nx, ny) then
        local j = ny * w + nx
        if dist[j] < 0 then
          dist[j] = dist[at] + 1
          queue[#queue + 1] = j
        end
      end
    end
  end
  return dist
end

-- Walks back from the goal to the start, counting changes of direction.
local function count_turns(dist, w, gx, gy)
  local x, y = gx, gy
  local last = -1
  local turns = 0
  while dist[y * w + x] > 0 do
    local d = dist[y * w + x]
    for k = 1, 4 do
      local nx, ny = x + dirs[k][1], y + dirs[k][2]
      local v = dist[ny * w + nx]
      if nx >= 0 and ny >= 0 and nx < w and v and v == d - 1 then
        if last >= 0 and last ~= k then turns = turns + 1 end
        last = k
        x, y = nx, ny
        break
      end
    end
  end
  return turns
end

local function open_neighbours(rows, x, y)
  local n = 0
  for _, d in ipairs(dirs) do
    if is_open(rows, x + d[1], y + d[2]) then n = n + 1 end
  end
  return n
end

local function solve(rows)
  local w, h = #rows[1], #rows
  local dist = bfs(rows, 1, 1)
  local open, reachable, farthest, dead = 0, 0, 0, 0
  for y = 0, h - 1 do
    local row = rows[y + 1]
    for x = 0, w - 1 do
      if row:sub(x + 1, x + 1) == "." then
        open = open + 1
        local d = dist[y * w + x]
        if d >= 0 then reachable = reachable + 1 end
        if d > farthest then farthest = d end
        if open_neighbours(rows, x, y) == 1 then dead = dead + 1 end
      end
    end
  end
  return {
    open = open, reachable = reachable, path = dist[(h - 2) * w + (w - 2)],
    farthest = farthest, turns = count_turns(dist, w, w - 2, h - 2), dead_ends = dead,
  }
end

local mazes = 300
local size = 41
local seed = 2024
local check, total_path, total_turns, total_dead = 0, 0, 0, 0
local first
for m = 0, mazes - 1 do
  local rows
  rows, seed = make_maze(size, size, seed)
  local st = solve(rows)
  if m == 0 then first = st end
  total_path = total_path + st.path
  total_turns = total_turns + st.turns
  total_dead = total_dead + st.dead_ends
  check = (check * 31 + st.path * 7 + st.farthest * 3 + st.reachable) % 1000003
end
print("first maze: open " .. first.open .. " reachable " .. first.reachable .. " path " .. first.path .. " farthest " .. first.farthest .. " turns " .. first.turns .. " dead ends " .. first.dead_ends)
print("mazes " .. mazes .. " path total " .. total_path .. " turns total " .. total_turns .. " dead ends total " .. total_dead)
print("checksum " .. check)
