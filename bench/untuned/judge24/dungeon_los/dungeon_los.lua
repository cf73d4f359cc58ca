-- A roguelike dungeon's line-of-sight map: rooms carved out of rock and
-- joined by corridors, then for many viewers every cell within the sight
-- radius is tested with a Bresenham line; walls stop the sight but are
-- seen themselves. The cells seen from the first viewers are drawn.

local function next_rand(s) return (s * 48271) % 2147483647 end

-- grid cells are numbered from 0: y * gw + x; 1 rock, 0 floor
local function free_rect(grid, gw, x0, y0, rw, rh)
  for y = y0 - 1, y0 + rh do
    for x = x0 - 1, x0 + rw do
      if grid[y * gw + x] == 0 then return false end
    end
  end
  return true
end

local function carve(grid, gw, x0, y0, rw, rh)
  for y = y0, y0 + rh - 1 do
    for x = x0, x0 + rw - 1 do grid[y * gw + x] = 0 end
  end
end

local function centre_x(r) return r.x + math.floor(r.w / 2) end
local function centre_y(r) return r.y + math.floor(r.h / 2) end

local function make_dungeon(seed, gw, gh)
  local grid = {}
  for i = 0, gw * gh - 1 do grid[i] = 1 end
  local rooms = {}
  local s = seed
  for _ = 1, 120 do
    s = next_rand(s)
    local rw = 4 + s % 9
    s = next_rand(s)
    local rh = 3 + s % 5
    s = next_rand(s)
    local rx = 2 + s % (gw - rw - 4)
    s = next_rand(s)
    local ry = 2 + s % (gh - rh - 4)
    if free_rect(grid, gw, rx, ry, rw, rh) then
      carve(grid, gw, rx, ry, rw, rh)
      local room = { x = rx, y = ry, w = rw, h = rh }
      if #rooms > 0 then
        local prev = rooms[#rooms]
        local ax, ay = centre_x(prev), centre_y(prev)
        local bx, by = centre_x(room), centre_y(room)
        carve(grid, gw, math.min(ax, bx), ay, math.abs(ax - bx) + 1, 1)
        carve(grid, gw, bx, math.min(ay, by), 1, math.abs(ay - by) + 1)
      end
      -- two pillars in the larger rooms, off the corridors' rows
      if rw >= 8 and rh >= 5 then
        grid[(ry + 1) * gw + rx + 2] = 1
        grid[(ry + rh - 2) * gw + rx + rw - 3] = 1
      end
      rooms[#rooms + 1] = room
    end
  end
  return grid, rooms
end

local function sight_clear(grid, gw, x0, y0, x1, y1)
  local dx = math.abs(x1 - x0)
  local dy = -math.abs(y1 - y0)
  local sx = x0 < x1 and 1 or -1
  local sy = y0 < y1 and 1 or -1
  local err = dx + dy
  local x, y = x0, y0
  while true do
    if x == x1 and y == y1 then return true end
    local e2 = 2 * err
    if e2 >= dy then
      err = err + dy
      x = x + sx
    end
    if e2 <= dx then
      err = err + dx
      y = y + sy
    end
    if grid[y * gw + x] == 1 and (x ~= x1 or y ~= y1) then return false end
  end
end

local function look(grid, gw, gh, seen, vx, vy, radius)
  local count = 0
  for y = math.max(0, vy - radius), math.min(gh - 1, vy + radius) do
    for x = math.max(0, vx - radius), math.min(gw - 1, vx + radius) do
      if (x - vx) * (x - vx) + (y - vy) * (y - vy) <= radius * radius then
        if sight_clear(grid, gw, vx, vy, x, y) then
          count = count + 1
          seen[y * gw + x] = 1
        end
      end
    end
  end
  return count
end

local gw, gh = 96, 40
local grid, rooms = make_dungeon(2027, gw, gh)
local floors = {}
for i = 0, gw * gh - 1 do
  if grid[i] == 0 then floors[#floors + 1] = i end
end
print(string.format("rooms %d floor cells %d", #rooms, #floors))
local seen = {}
for i = 0, gw * gh - 1 do seen[i] = 0 end
local viewers = {}
for _, r in ipairs(rooms) do
  local v = centre_y(r) * gw + centre_x(r)
  if grid[v] == 0 then viewers[#viewers + 1] = v end
end
local s = 99
while #viewers < 20000 do
  s = next_rand(s)
  viewers[#viewers + 1] = floors[s % #floors + 1]
end
local total, check = 0, 0
for i = 0, #viewers - 1 do
  local v = viewers[i + 1]
  local vx = v % gw
  local got = look(grid, gw, gh, seen, vx, math.floor(v / gw), 9 + i % 6)
  total = total + got
  check = (check * 7 + got * (i + 1)) % 1000003
  if i == 5 then
    for y = 0, gh - 1 do
      local row = {}
      for x = 0, gw - 1 do
        local at = y * gw + x
        if seen[at] == 0 then row[#row + 1] = " " elseif grid[at] == 1 then row[#row + 1] = "#" else row[#row + 1] = "." end
      end
      print(table.concat(row))
    end
  end
end
local seen_all = 0
for i = 0, gw * gh - 1 do
  if seen[i] == 1 then seen_all = seen_all + 1 end
end
print(string.format("viewers %d cells seen %d distinct %d check %d", #viewers, total, seen_all, check))
