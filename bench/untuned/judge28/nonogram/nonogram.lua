-- Nonograms: random pictures are turned into row and column clues, then
-- solved again from the clues alone. Each line is settled by trying every
-- way its blocks can lie over what is known; when the lines say no more,
-- the solver guesses a square and goes on, going back on a contradiction.

local GUESS_LIMIT = 150

local seed = 1
local function rand_int(n)
  seed = seed * 16807 % 2147483647
  return seed % n
end

-- The lengths of the runs of filled squares in a line.
local function clue_of(line)
  local clue, run = {}, 0
  for i = 1, #line do
    if line[i] == 1 then
      run = run + 1
    elseif run > 0 then
      clue[#clue + 1] = run
      run = 0
    end
  end
  if run > 0 then clue[#clue + 1] = run end
  return clue
end

local function row_of(grid, w, r)
  local line = {}
  for c = 1, w do line[c] = grid[(r - 1) * w + c] end
  return line
end

local function col_of(grid, w, h, c)
  local line = {}
  for r = 1, h do line[r] = grid[(r - 1) * w + c] end
  return line
end

-- A picture of overlapping rectangles, with a few squares flipped.
local function make_puzzle(w, h, noise)
  local picture = {}
  for i = 1, w * h do picture[i] = 0 end
  local k = 0
  while k < w * h / 30 do
    local rw = 2 + rand_int(6)
    local rh = 2 + rand_int(5)
    local x0 = rand_int(w - rw + 1)
    local y0 = rand_int(h - rh + 1)
    for y = y0, y0 + rh - 1 do
      for x = x0, x0 + rw - 1 do picture[y * w + x + 1] = 1 end
    end
    k = k + 1
  end
  for _ = 1, noise do
    local i = rand_int(w * h) + 1
    picture[i] = 1 - picture[i]
  end
  local rows, cols = {}, {}
  for r = 1, h do rows[r] = clue_of(row_of(picture, w, r)) end
  for c = 1, w do cols[c] = clue_of(col_of(picture, w, h, c)) end
  return { width = w, height = h, rows = rows, cols = cols, picture = picture }
end

local function fits_block(line, p, size)
  for x = p, p + size - 1 do
    if line[x] == 0 then return false end
  end
  if p + size <= #line and line[p + size] == 1 then return false end
  return true
end

-- Every way blocks b, b+1, ... of the clue can lie from start on, over
-- what the line already knows. fill[x] is set when some way fills square
-- x, empty[x] when some way leaves it empty.
local function explore(clue, b, start, line, shape, fill, empty)
  local n = #line
  if b > #clue then
    for x = start, n do
      if line[x] == 1 then return end
    end
    for x = 1, n do
      if shape[x] == 1 then fill[x] = true else empty[x] = true end
    end
    return
  end
  local size = clue[b]
  local rest = 0
  for k = b + 1, #clue do rest = rest + clue[k] + 1 end
  local last = n - rest - size + 1
  for p = start, last do
    if fits_block(line, p, size) then
      for x = p, p + size - 1 do shape[x] = 1 end
      explore(clue, b + 1, p + size + 1, line, shape, fill, empty)
      for x = p, p + size - 1 do shape[x] = 0 end
    end
    -- A filled square cannot be left behind the block.
    if line[p] == 1 then break end
  end
end

-- The line with what the clue forces, or nil when nothing fits.
local function settle(clue, line)
  local n = #line
  local shape, fill, empty = {}, {}, {}
  for x = 1, n do shape[x] = 0 end
  explore(clue, 1, 1, line, shape, fill, empty)
  local out = {}
  for x = 1, n do
    local f, e = fill[x], empty[x]
    if not f and not e then return nil end
    if f and not e then out[x] = 1
    elseif e and not f then out[x] = 0
    else out[x] = line[x] end
  end
  return out
end

local passes, guesses = 0, 0

-- Settles rows and columns until nothing changes: the grid, or nil.
local function propagate(p, grid)
  local w, h = p.width, p.height
  local changed = true
  while changed do
    passes = passes + 1
    changed = false
    for r = 1, h do
      local line = row_of(grid, w, r)
      local got = settle(p.rows[r], line)
      if not got then return nil, "no way" end
      for c = 1, w do
        if got[c] ~= line[c] then
          grid[(r - 1) * w + c] = got[c]
          changed = true
        end
      end
    end
    for c = 1, w do
      local line = col_of(grid, w, h, c)
      local got = settle(p.cols[c], line)
      if not got then return nil, "no way" end
      for r = 1, h do
        if got[r] ~= line[r] then
          grid[(r - 1) * w + c] = got[r]
          changed = true
        end
      end
    end
  end
  return grid
end

local function copy_of(grid)
  local g = {}
  for i = 1, #grid do g[i] = grid[i] end
  return g
end

local function solve(p, grid)
  local g, why = propagate(p, copy_of(grid))
  if not g then return nil, why end
  local u = 1
  while u <= #g and g[u] ~= -1 do u = u + 1 end
  if u > #g then return g end
  if guesses >= GUESS_LIMIT then return nil, "too many guesses" end
  guesses = guesses + 1
  g[u] = 1
  local first = solve(p, g)
  if first then return first end
  g[u] = 0
  return solve(p, g)
end

local function clues_match(p, g)
  local good = true
  for r = 1, p.height do
    local a, b = clue_of(row_of(g, p.width, r)), p.rows[r]
    if #a ~= #b then good = false else
      for i = 1, #a do
        if a[i] ~= b[i] then good = false end
      end
    end
  end
  return good
end

seed = 90210
local sizes = { { 15, 15 }, { 20, 15 }, { 20, 20 }, { 25, 20 }, { 25, 25 } }
local total_passes, total_guesses, total_same = 0, 0, 0
for k = 0, 19 do
  local size = sizes[k % #sizes + 1]
  local w, h = size[1], size[2]
  local p = make_puzzle(w, h, math.floor(w * h / 10) + rand_int(math.floor(w * h / 10)))
  local blocks = 0
  for r = 1, h do blocks = blocks + #p.rows[r] end
  passes, guesses = 0, 0
  local start = {}
  for i = 1, w * h do start[i] = -1 end
  local g, why = solve(p, start)
  total_passes = total_passes + passes
  total_guesses = total_guesses + guesses
  if not g then
    print("puzzle " .. k .. ": " .. why)
  else
    local same = 0
    for i = 1, w * h do
      if g[i] == p.picture[i] then same = same + 1 end
    end
    print(string.format("puzzle %d: %dx%d, %d row blocks, %d passes, %d guesses, rows agree: %s, %d of %d squares as drawn",
      k, w, h, blocks, passes, guesses, tostring(clues_match(p, g)), same, w * h))
    if k == 1 then
      for r = 1, h do
        local t = {}
        for c = 1, w do
          if g[(r - 1) * w + c] == 1 then t[c] = "#" else t[c] = "." end
        end
        print("  " .. table.concat(t))
      end
    end
    total_same = total_same + same
  end
end
print("passes " .. total_passes .. ", guesses " .. total_guesses .. ", squares as drawn " .. total_same)
