-- Forest fire on a grid: trees grow on empty ground, lightning strikes,
-- fire spreads to neighbouring trees (more easily downwind), burnt cells
-- smoulder as ash before they clear.

local W, H = 120, 90
local STEPS = 900

local EMPTY, TREE, FIRE, ASH = 0, 1, 2, 3

local seed = 20240611
local function rand(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local function new_forest()
  local cells = {}
  for i = 1, W * H do
    if rand(100) < 55 then cells[i] = TREE else cells[i] = EMPTY end
  end
  return cells
end

local function burning_at(cells, x, y)
  if x < 0 or x >= W or y < 0 or y >= H then return false end
  return cells[y * W + x + 1] == FIRE
end

-- chance in 1000 that a tree catches fire from its burning neighbours;
-- the wind blows from the west, so fire to the west pushes hardest
local function catch_chance(cells, x, y)
  local c = 0
  if burning_at(cells, x - 1, y) then c = c + 850 end
  if burning_at(cells, x + 1, y) then c = c + 250 end
  if burning_at(cells, x, y - 1) then c = c + 500 end
  if burning_at(cells, x, y + 1) then c = c + 500 end
  if c > 990 then c = 990 end
  return c
end

local function step(cells, ash_age, grow, strike)
  local nxt, nage = {}, {}
  local lit, caught = 0, 0
  for y = 0, H - 1 do
    for x = 0, W - 1 do
      local i = y * W + x + 1
      local c = cells[i]
      local v, a = c, 0
      if c == EMPTY then
        if rand(10000) < grow then v = TREE end
      elseif c == TREE then
        local ch = catch_chance(cells, x, y)
        if ch > 0 and rand(1000) < ch then
          v = FIRE
          caught = caught + 1
        elseif rand(100000) < strike then
          v = FIRE
          lit = lit + 1
        end
      elseif c == FIRE then
        v = ASH
      else
        a = ash_age[i] + 1
        if a >= 6 then v = EMPTY; a = 0 end
      end
      nxt[i] = v
      nage[i] = a
    end
  end
  return nxt, nage, lit, caught
end

local function census(cells)
  local n = {0, 0, 0, 0}
  for i = 1, W * H do
    local c = cells[i]
    n[c + 1] = n[c + 1] + 1
  end
  return n
end

local function column_density(cells, x0, x1)
  local t = 0
  for y = 0, H - 1 do
    for x = x0, x1 - 1 do
      if cells[y * W + x + 1] == TREE then t = t + 1 end
    end
  end
  return t
end

local function picture_row(cells, y)
  local parts = {}
  local glyph = {".", "T", "*", "_"}
  for x = 0, W - 1, 2 do
    parts[#parts + 1] = glyph[cells[y * W + x + 1] + 1]
  end
  return table.concat(parts)
end

local cells = new_forest()
local ash_age = {}
for i = 1, W * H do ash_age[i] = 0 end

local total_lit, total_caught, peak_fire, peak_step = 0, 0, 0, 0
local season = 0
for t = 1, STEPS do
  -- the seasons change how fast trees grow and how often lightning strikes
  local grow, strike = 40, 3
  if season == 1 then grow, strike = 90, 1 elseif season == 2 then grow, strike = 25, 8 end
  local lit, caught
  cells, ash_age, lit, caught = step(cells, ash_age, grow, strike)
  total_lit = total_lit + lit
  total_caught = total_caught + caught
  local n = census(cells)
  if n[3] > peak_fire then peak_fire = n[3]; peak_step = t end
  if t % 60 == 0 then
    print(string.format("step %d: trees %d fire %d ash %d empty %d (lit %d, spread %d)",
      t, n[2], n[3], n[4], n[1], total_lit, total_caught))
    season = (season + 1) % 3
  end
end

print(string.format("peak fire %d cells at step %d", peak_fire, peak_step))
local bands = {}
for b = 0, 5 do
  bands[#bands + 1] = string.format("%d", column_density(cells, b * 20, b * 20 + 20))
end
print("trees by band: " .. table.concat(bands, " "))
for y = 0, H - 1, 6 do
  print(picture_row(cells, y))
end
