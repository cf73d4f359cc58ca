local W, H = 100, 70
local seed = 99
local function rnd(n) seed = (seed * 16807) % 2147483647; return seed % n end
-- cells: {k="E"} {k="T", n=age} {k="F", n=} {k="A", n=}
local function burning(grid, x, y)
  if x < 0 or y < 0 or x >= W or y >= H then return false end
  return grid[y + 1][x + 1].k == "F"
end
local EMPTY = {k = "E"}
local function next_cell(grid, x, y, grow, strike)
  local c = grid[y + 1][x + 1]
  if c.k == "E" then
    if rnd(1000) < grow then return {k = "T", n = 0} else return EMPTY end
  elseif c.k == "T" then
    local p = 0
    if burning(grid, x - 1, y) then p = p + 60 end
    if burning(grid, x + 1, y) then p = p + 20 end
    if burning(grid, x, y - 1) then p = p + 35 end
    if burning(grid, x, y + 1) then p = p + 35 end
    -- both sides of the test are worked out, as the tovu program's && does
    local r = rnd(100)
    if p > 0 and r < p then return {k = "F", n = 3}
    elseif rnd(100000) < strike then return {k = "F", n = 3}
    else return {k = "T", n = c.n + 1} end
  elseif c.k == "F" then
    if c.n > 1 then return {k = "F", n = c.n - 1} else return {k = "A", n = 4} end
  else
    if c.n > 1 then return {k = "A", n = c.n - 1} else return EMPTY end
  end
end
local function step(grid, grow, strike)
  local rows = {}
  for y = 0, H - 1 do
    local row = {}
    for x = 0, W - 1 do row[#row + 1] = next_cell(grid, x, y, grow, strike) end
    rows[#rows + 1] = row
  end
  return rows
end
local function census(grid)
  local trees, fires, ash, old = 0, 0, 0, 0
  for _, row in ipairs(grid) do
    for _, c in ipairs(row) do
      if c.k == "T" then trees = trees + 1; if c.n > 50 then old = old + 1 end
      elseif c.k == "F" then fires = fires + 1
      elseif c.k == "A" then ash = ash + 1 end
    end
  end
  return {trees, fires, ash, old}
end
local sym = {E = ".", T = "T", F = "*", A = "_"}
local function picture_row(row)
  local s = ""
  for x = 0, W - 1, 5 do s = s .. sym[row[x + 1].k] end
  return s
end
local grid = {}
for y = 0, H - 1 do
  local row = {}
  for x = 0, W - 1 do
    if rnd(2) == 0 then row[#row + 1] = {k = "T", n = 0} else row[#row + 1] = EMPTY end
  end
  grid[#grid + 1] = row
end
local peak = 0
for t = 0, 299 do
  local season = math.floor(t / 100) % 3
  local grow = season == 0 and 30 or (season == 1 and 10 or 3)
  local strike = season == 0 and 2 or (season == 1 and 20 or 8)
  grid = step(grid, grow, strike)
  local c = census(grid)
  if c[2] > peak then peak = c[2] end
  if t % 30 == 0 then print("step " .. t .. " trees " .. c[1] .. " fires " .. c[2] .. " ash " .. c[3] .. " old " .. c[4]) end
end
print("peak fire " .. peak)
for y = 0, H - 1, 10 do print(picture_row(grid[y + 1])) end
