-- Minesweeper: boards laid by a small generator, the neighbour counts of
-- every cell, and games played by random clicks where a click on an empty
-- cell opens its whole region (flood reveal).

local DX = {-1, 0, 1, -1, 1, -1, 0, 1}
local DY = {-1, -1, -1, 0, 0, 1, 1, 1}

local function next_rand(s) return (s * 48271) % 2147483647 end

local function make_board(w, h, mines, seed)
  local n = w * h
  local mine, count = {}, {}
  for i = 0, n - 1 do mine[i] = 0; count[i] = 0 end
  local s, placed = seed, 0
  while placed < mines do
    s = next_rand(s)
    local c = s % n
    if mine[c] == 0 then mine[c] = 1; placed = placed + 1 end
  end
  for y = 0, h - 1 do
    for x = 0, w - 1 do
      local k = 0
      for d = 1, 8 do
        local nx, ny = x + DX[d], y + DY[d]
        if nx >= 0 and nx < w and ny >= 0 and ny < h then
          k = k + mine[ny * w + nx]
        end
      end
      count[y * w + x] = k
    end
  end
  return {w = w, h = h, mine = mine, count = count}, s
end

-- Opens the cell at start and, while the cells opened show no mine
-- around them, their neighbours too; gives how many cells it opened.
local function flood(b, open, start)
  local queue = {start}
  open[start] = 1
  local head = 1
  while head <= #queue do
    local c = queue[head]
    head = head + 1
    if b.count[c] == 0 then
      local x, y = c % b.w, math.floor(c / b.w)
      for d = 1, 8 do
        local nx, ny = x + DX[d], y + DY[d]
        if nx >= 0 and nx < b.w and ny >= 0 and ny < b.h then
          local nc = ny * b.w + nx
          if open[nc] == 0 then
            open[nc] = 1
            queue[#queue + 1] = nc
          end
        end
      end
    end
  end
  return #queue
end

local function play(b, mines, seed)
  local n = b.w * b.h
  local open = {}
  for i = 0, n - 1 do open[i] = 0 end
  local s, opened, clicks, lost = seed, 0, 0, false
  while not lost and opened < n - mines do
    s = next_rand(s)
    local c = s % n
    if open[c] == 0 then
      if b.mine[c] == 1 then
        if clicks > 0 then lost = true; clicks = clicks + 1 end
      else
        opened = opened + flood(b, open, c)
        clicks = clicks + 1
      end
    end
  end
  return clicks, opened, lost, s
end

local w, h, mines, seed, games = 30, 16, 50, 20250103, 8000
local wins, all_clicks, all_opened, digest = 0, 0, 0, 0
for g = 0, games - 1 do
  local b
  b, seed = make_board(w, h, mines, seed)
  for i = 0, w * h - 1 do
    digest = (digest * 31 + b.count[i] + 10 * b.mine[i]) % 1000003
  end
  local clicks, opened, lost
  clicks, opened, lost, seed = play(b, mines, seed)
  all_clicks = all_clicks + clicks
  all_opened = all_opened + opened
  if not lost then wins = wins + 1 end
  if g % 400 == 0 then
    print(string.format("game %d: %d clicks, %d opened, %s", g, clicks, opened, lost and "lost" or "won"))
  end
end
print(string.format("games %d won %d clicks %d opened %d", games, wins, all_clicks, all_opened))
print(string.format("board digest %d", digest))
