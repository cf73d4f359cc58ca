-- A snake walks a walled grid for many steps. Each step asks where the head
-- goes and gets back a variant: it moved, it ate (and grows), or it crashed
-- (into a wall or its own body), and then the game starts again. The body is
-- a ring buffer of cell numbers (head and tail indices) and the grid a flat
-- array of cells: 0 empty, 1 body, 2 and up food worth its value less one.

local function next_seed(s) return s * 16807 % 2147483647 end

local function dx(d) if d == 0 then return 1 elseif d == 2 then return -1 end return 0 end
local function dy(d) if d == 1 then return 1 elseif d == 3 then return -1 end return 0 end

local function advance(grid, w, h, x, y, d)
  local nx, ny = x + dx(d), y + dy(d)
  if nx < 0 or nx >= w or ny < 0 or ny >= h then return { kind = "crashed", why = "wall" } end
  local c = grid[ny * w + nx + 1]
  if c == 1 then return { kind = "crashed", why = "body" } end
  if c >= 2 then return { kind = "ate", x = nx, y = ny, n = c - 1 } end
  return { kind = "moved", x = nx, y = ny }
end

local function is_crash(r) return r.kind == "crashed" end

local function steer(grid, w, h, x, y, d, fx, fy, seed)
  local want = d
  if seed % 7 == 0 then
    want = (d + 1 + seed % 3) % 4
  elseif fx > x and d ~= 2 then want = 0
  elseif fx < x and d ~= 0 then want = 2
  elseif fy > y and d ~= 3 then want = 1
  elseif fy < y and d ~= 1 then want = 3
  end
  for k = 0, 3 do
    local t = (want + k) % 4
    if (t + 2) % 4 ~= d and not is_crash(advance(grid, w, h, x, y, t)) then return t end
  end
  return want
end

local function place_food(grid, n, seed)
  local i = seed % n
  while grid[i + 1] ~= 0 do i = (i + 1) % n end
  return i
end

local function play(w, h, steps)
  local n = w * h
  local grid, body = {}, {}
  for i = 1, n do grid[i] = 0; body[i] = 0 end
  local seed = 12345
  local x, y = math.floor(w / 2), math.floor(h / 2)
  local head, tail = 0, 0
  grid[y * w + x + 1] = 1
  body[1] = y * w + x
  local d, grow = 0, 3
  local food = place_food(grid, n, 777)
  grid[food + 1] = 2
  local moves, eaten, score, walls, bites, longest = 0, 0, 0, 0, 0, 1
  for _ = 1, steps do
    seed = next_seed(seed)
    d = steer(grid, w, h, x, y, d, food % w, math.floor(food / w), seed)
    local r = advance(grid, w, h, x, y, d)
    if r.kind == "crashed" then
      if r.why == "wall" then walls = walls + 1 else bites = bites + 1 end
      local i = tail
      while i ~= head do
        grid[body[i + 1] + 1] = 0
        i = (i + 1) % n
      end
      grid[body[head + 1] + 1] = 0
      x, y = math.floor(w / 2), math.floor(h / 2)
      if grid[y * w + x + 1] ~= 0 then y = y - 1 end
      head, tail = 0, 0
      body[1] = y * w + x
      grid[y * w + x + 1] = 1
      grow = 3
    else
      local worth = r.kind == "ate" and r.n or 0
      x, y = r.x, r.y
      if worth > 0 then
        eaten = eaten + 1
        score = score + worth
        grow = grow + worth
      else
        moves = moves + 1
      end
      head = (head + 1) % n
      body[head + 1] = y * w + x
      grid[y * w + x + 1] = 1
      if grow > 0 then
        grow = grow - 1
      else
        grid[body[tail + 1] + 1] = 0
        tail = (tail + 1) % n
      end
      local size = (head - tail + n) % n + 1
      if size > longest then longest = size end
      if worth > 0 then
        food = place_food(grid, n, seed)
        grid[food + 1] = 2 + seed % 5
      end
    end
  end
  print(string.format("grid %dx%d: %d steps, %d moves, %d eaten, score %d", w, h, steps, moves, eaten, score))
  print(string.format("  crashes: %d walls, %d bites; longest %d; head at %d,%d", walls, bites, longest, x, y))
end

play(24, 16, 900000)
play(40, 30, 1200000)
play(9, 7, 600000)
