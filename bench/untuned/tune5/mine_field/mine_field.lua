-- Minesweeper boards kept as lists of rows: mines laid by a small
-- generator, each cell's count of mined neighbours, then random clicks
-- until one hits a mine, each safe click opening its cell and, from a
-- cell with no mined neighbour, the whole region around it (a flood
-- reveal from a stack of cells waiting to be opened).
local function nxt(s) return (s * 48271) % 2147483647 end

local function grid(w, h, v)
  local g = {}
  for y = 0, h - 1 do
    local row = {}
    for x = 0, w - 1 do row[x] = v end
    g[y] = row
  end
  return g
end

local function inside(w, h, y, x) return y >= 0 and y < h and x >= 0 and x < w end

local function lay_mines(w, h, count, seed)
  local g = grid(w, h, 0)
  local m = 0
  while m < count do
    seed = nxt(seed); local y = seed % h
    seed = nxt(seed); local x = seed % w
    if g[y][x] == 0 then g[y][x] = 1; m = m + 1 end
  end
  return g, seed
end

local function neighbour_counts(mines, w, h)
  local counts = grid(w, h, 0)
  for y = 0, h - 1 do
    for x = 0, w - 1 do
      local n = 0
      for dy = -1, 1 do
        for dx = -1, 1 do
          if inside(w, h, y + dy, x + dx) then n = n + mines[y + dy][x + dx] end
        end
      end
      counts[y][x] = n
    end
  end
  return counts
end

local function reveal(open, counts, w, h, y, x)
  local stack = {y * w + x}
  local opened = 0
  while #stack > 0 do
    local cell = table.remove(stack)
    local cy = math.floor(cell / w)
    local cx = cell % w
    if not open[cy][cx] then
      open[cy][cx] = true
      opened = opened + 1
      if counts[cy][cx] == 0 then
        for dy = -1, 1 do
          for dx = -1, 1 do
            local ny, nx = cy + dy, cx + dx
            if inside(w, h, ny, nx) and not open[ny][nx] then stack[#stack + 1] = ny * w + nx end
          end
        end
      end
    end
  end
  return opened
end

local w, h, seed = 16, 16, 4242
local boards, total_opened, cleared, clicks = 0, 0, 0, 0
while boards < 10000 do
  local mines
  mines, seed = lay_mines(w, h, 30 + boards % 12, seed)
  local counts = neighbour_counts(mines, w, h)
  local open = grid(w, h, false)
  local safe = w * h - (30 + boards % 12)
  local opened, alive, tries = 0, true, 0
  while alive and opened < safe and tries < 40 do
    seed = nxt(seed); local y = seed % h
    seed = nxt(seed); local x = seed % w
    tries = tries + 1
    if mines[y][x] == 1 then alive = false
    elseif not open[y][x] then
      clicks = clicks + 1
      opened = opened + reveal(open, counts, w, h, y, x)
    end
  end
  if opened == safe then cleared = cleared + 1 end
  total_opened = total_opened + opened
  if boards % 2000 == 0 then print(string.format("board %d opened %d of %d", boards, opened, safe)) end
  boards = boards + 1
end
print(string.format("boards %d clicks %d opened %d cleared %d", boards, clicks, total_opened, cleared))
