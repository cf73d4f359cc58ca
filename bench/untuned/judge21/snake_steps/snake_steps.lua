-- A snake plays on its own: each step it heads for the food, keeps off
-- walls and its own body and prefers open room. When it is boxed in the
-- game ends, its length is noted and a new game starts.

local W = 32
local H = 24
local CELLS = 768
local DX = {[0] = 0, 1, 0, -1}
local DY = {[0] = -1, 0, 1, 0}
local floor = math.floor

local function next_rand(s) return (s * 48271) % 2147483647 end

local function free_at(occ, x, y)
  if x < 0 or y < 0 or x >= W or y >= H then return false end
  return occ[y * W + x] == 0
end

local function free_around(occ, x, y)
  local n = 0
  for d = 0, 3 do
    if free_at(occ, x + DX[d], y + DY[d]) then n = n + 1 end
  end
  return n
end

-- The direction to take, or -1 when every neighbour is blocked.
local function pick_dir(occ, head, food)
  local hx = head % W
  local hy = floor(head / W)
  local fx = food % W
  local fy = floor(food / W)
  local best = -1
  local best_score = -100000
  for d = 0, 3 do
    local nx = hx + DX[d]
    local ny = hy + DY[d]
    if free_at(occ, nx, ny) then
      local score = 0 - (math.abs(nx - fx) + math.abs(ny - fy)) * 10 + free_around(occ, nx, ny) * 7
      if score > best_score then
        best_score = score
        best = d
      end
    end
  end
  return best
end

local function place_food(occ, seed)
  local c = seed % CELLS
  while occ[c] == 1 do c = (c + 1) % CELLS end
  return c
end

local function board_text(occ, food)
  local lines = {}
  for y = 0, H - 1 do
    local row = {}
    for x = 0, W - 1 do
      local c = y * W + x
      if c == food then row[#row + 1] = "*"
      elseif occ[c] == 1 then row[#row + 1] = "#"
      else row[#row + 1] = "." end
    end
    lines[#lines + 1] = table.concat(row)
  end
  return table.concat(lines, "\n")
end

local seed = 99
local occ = {}
local body = {}
for i = 0, CELLS - 1 do body[i] = 0 end
local tail = 0
local length = 0
local food = 0
local games = 0
local eaten = 0
local longest = 0
local checksum = 0
local fresh = true
for step = 0, 1499999 do
  if fresh then
    for i = 0, CELLS - 1 do occ[i] = 0 end
    local mid = floor(H / 2) * W + floor(W / 2)
    for k = 0, 2 do
      body[k] = mid - 2 + k
      occ[mid - 2 + k] = 1
    end
    tail = 0
    length = 3
    seed = next_rand(seed)
    food = place_food(occ, seed)
    fresh = false
  end
  local head = body[(tail + length - 1) % CELLS]
  local d = pick_dir(occ, head, food)
  local next = -1
  if d >= 0 then next = head + DY[d] * W + DX[d] end
  if d < 0 then
    games = games + 1
    if games <= 5 then print(string.format("game %d over at step %d, length %d", games, step, length)) end
    longest = math.max(longest, length)
    fresh = true
  else
    body[(tail + length) % CELLS] = next
    occ[next] = 1
    if next == food then
      length = length + 1
      eaten = eaten + 1
      seed = next_rand(seed)
      food = place_food(occ, seed)
    else
      occ[body[tail]] = 0
      tail = (tail + 1) % CELLS
    end
  end
  if step % 1000 == 0 then checksum = (checksum * 17 + head + length) % 1000000007 end
end
print(string.format("%d games, %d food eaten, longest %d, now %d", games, eaten, longest, length))
print(board_text(occ, food))
print(string.format("checksum %d", checksum))
