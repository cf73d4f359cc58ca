-- Minesweeper on a flat board: 8,000 boards of 20 by 14 cells, mines laid
-- by a small random generator, each cell's count of mined neighbours, then
-- random clicks until a mine is hit, the board is cleared or the clicks
-- run out. A click on a cell with no mined neighbour opens the region
-- around it with a flood from a queue of cells still to be opened.
local DIRS = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}

local function rand_next(s) return (s * 48271) % 2147483647 end

local function rand_below(s, n) return math.floor(s / 65536) % n end

local function in_bounds(b, x, y)
  if x < 0 then return false end
  if y < 0 then return false end
  if x >= b.w then return false end
  if y >= b.h then return false end
  return true
end

local function cell_at(b, x, y) return y * b.w + x end

local function filled(n, v)
  local xs = {}
  for i = 0, n - 1 do xs[i] = v end
  return xs
end

local function count_around(b, mines, x, y)
  local n = 0
  for k = 1, 8 do
    local d = DIRS[k]
    local nx, ny = x + d[1], y + d[2]
    if in_bounds(b, nx, ny) then
      if mines[cell_at(b, nx, ny)] == 1 then n = n + 1 end
    end
  end
  return n
end

local function make_board(w, h, mine_count, seed)
  local mines = filled(w * h, 0)
  local placed = 0
  while placed < mine_count do
    seed = rand_next(seed)
    local c = rand_below(seed, w * h)
    if mines[c] == 0 then mines[c] = 1; placed = placed + 1 end
  end
  local shape = {w = w, h = h, mines = mines, counts = {}}
  local counts = {}
  local i = 0
  for y = 0, h - 1 do
    for x = 0, w - 1 do
      counts[i] = count_around(shape, mines, x, y)
      i = i + 1
    end
  end
  return {w = w, h = h, mines = mines, counts = counts}, seed
end

local function flood(b, open, start)
  local queue = {start}
  local head = 1
  open[start] = true
  local newly = 0
  while head <= #queue do
    local c = queue[head]
    head = head + 1
    newly = newly + 1
    if b.counts[c] == 0 then
      local x = c % b.w
      local y = math.floor(c / b.w)
      for k = 1, 8 do
        local nx, ny = x + DIRS[k][1], y + DIRS[k][2]
        if in_bounds(b, nx, ny) then
          local nc = cell_at(b, nx, ny)
          if not open[nc] then
            if b.mines[nc] == 0 then
              open[nc] = true
              queue[#queue + 1] = nc
            end
          end
        end
      end
    end
  end
  return newly
end

local w, h = 20, 14
local seed = 20270103
local game, wins, losses, clicks, opened_all = 0, 0, 0, 0, 0
while game < 8000 do
  local mine_count = 12 + game % 10
  local b
  b, seed = make_board(w, h, mine_count, seed)
  local open = filled(w * h, false)
  local safe = w * h - mine_count
  local opened, tries = 0, 0
  local state = "playing"
  while state == "playing" do
    seed = rand_next(seed)
    local x = rand_below(seed, w)
    seed = rand_next(seed)
    local y = rand_below(seed, h)
    local c = cell_at(b, x, y)
    tries = tries + 1
    if b.mines[c] == 1 then
      state = "lost"
    elseif not open[c] then
      clicks = clicks + 1
      opened = opened + flood(b, open, c)
      if opened == safe then state = "won" end
    end
    if state == "playing" then
      if tries >= 80 then state = "gave up" end
    end
  end
  if state == "won" then wins = wins + 1 end
  if state == "lost" then losses = losses + 1 end
  opened_all = opened_all + opened
  if game % 1000 == 0 then
    print(string.format("game %d: %s after %d tries, %d of %d opened", game, state, tries, opened, safe))
  end
  game = game + 1
end
print(string.format("games %d won %d lost %d clicks %d opened %d", game, wins, losses, clicks, opened_all))
