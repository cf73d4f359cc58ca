local W, H = 120, 90
local seed = 4242
local function rnd(n) seed = (seed * 16807) % 2147483647; return seed % n end
local OFFSETS = {{-1, 0, 50}, {1, 0, 15}, {0, -1, 25}, {0, 1, 25}, {-1, -1, 30}, {-1, 1, 30}, {1, -1, 8}, {1, 1, 8}}
local GROW = {25, 8, 4}
local STRIKE = {3, 25, 10}
local NAMES = {"spring", "summer", "autumn"}
local EMPTY = {k = "E"}
local function season_of(t) return math.floor(t / 80) % 3 + 1 end
local function on_fire(c) return c.k == "F" end
local function is_tree(c) return c.k == "T" end
local function is_ash(c) return c.k == "A" end
local function is_old(c) return c.k == "T" and c.n > 40 end
local function heat(grid, x, y)
  local p = 0
  for _, o in ipairs(OFFSETS) do
    local nx, ny = x + o[1], y + o[2]
    if nx >= 0 and ny >= 0 and nx < W and ny < H then
      if on_fire(grid[ny + 1][nx + 1]) then p = p + o[3] end
    end
  end
  return p
end
local function next_cell(grid, x, y, grow, strike)
  local c = grid[y + 1][x + 1]
  if c.k == "E" then
    if rnd(1000) < grow then return {k = "T", n = 0} else return EMPTY end
  elseif c.k == "T" then
    local p = heat(grid, x, y)
    local lit = false
    if p > 0 then lit = rnd(100) < p end
    if lit then return {k = "F", n = 3}
    elseif rnd(100000) < strike then return {k = "F", n = 2}
    else return {k = "T", n = c.n + 1} end
  elseif c.k == "F" then
    if c.n > 1 then return {k = "F", n = c.n - 1} else return {k = "A", n = 3} end
  else
    if c.n > 1 then return {k = "A", n = c.n - 1} else return EMPTY end
  end
end
local function step(grid, s)
  local grow, strike = GROW[s], STRIKE[s]
  local rows = {}
  for y = 0, H - 1 do
    local row = {}
    for x = 0, W - 1 do row[x + 1] = next_cell(grid, x, y, grow, strike) end
    rows[y + 1] = row
  end
  return rows
end
local function filter(row, f)
  local out = {}
  for _, c in ipairs(row) do if f(c) then out[#out + 1] = c end end
  return out
end
local function count(grid, f)
  local n = 0
  for _, row in ipairs(grid) do n = n + #filter(row, f) end
  return n
end
local function band_trees(grid, from, to)
  local n = 0
  for y = from, to - 1 do n = n + #filter(grid[y + 1], is_tree) end
  return n
end
local function glyph(c)
  if c.k == "E" then return "." elseif c.k == "T" then if c.n > 40 then return "A" else return "t" end
  elseif c.k == "F" then return "*" else return "_" end
end
local function picture_row(row)
  local s = ""
  for x = 0, math.floor(W / 6) - 1 do s = s .. glyph(row[x * 6 + 1]) end
  return s
end
local grid = {}
for y = 1, H do
  local row = {}
  for x = 1, W do
    if rnd(3) == 0 then row[x] = EMPTY else row[x] = {k = "T", n = rnd(30)} end
  end
  grid[y] = row
end
local peak, peak_at = 0, 0
for t = 0, 399 do
  local s = season_of(t)
  grid = step(grid, s)
  local fires = count(grid, on_fire)
  if fires > peak then peak = fires; peak_at = t end
  if t % 40 == 0 then
    print("step " .. t .. " " .. NAMES[s] .. " trees " .. count(grid, is_tree) .. " fires " .. fires ..
          " ash " .. count(grid, is_ash) .. " old " .. count(grid, is_old))
  end
end
print("peak fire " .. peak .. " at step " .. peak_at)
for b = 0, 2 do
  print("band " .. b .. " trees " .. band_trees(grid, b * (math.floor(H / 3)), (b + 1) * (math.floor(H / 3))))
end
for y = 0, math.floor(H / 6) - 1 do print(picture_row(grid[y * 6 + 1])) end
