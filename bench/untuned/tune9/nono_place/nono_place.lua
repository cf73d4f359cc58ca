-- Nonogram line solving: the grid is a list of rows of cells, 1 filled,
-- 0 empty and -1 not known yet. Every placement of a line's clues is
-- built by recursion from pieces joined together; the placements that
-- agree with the cells known so far decide the cells they all share.
-- Rows and columns are read with helpers and re-checked until a sweep
-- changes nothing.

local function repeat_cell(v, n)
  local out = {}
  for i = 1, n do out[i] = v end
  return out
end

local function rest_of(xs)
  local out = {}
  for i = 2, #xs do out[#out + 1] = xs[i] end
  return out
end

local function cat(a, b)
  local out = {}
  for i = 1, #a do out[#out + 1] = a[i] end
  for i = 1, #b do out[#out + 1] = b[i] end
  return out
end

local function total(xs)
  local s = 0
  for i = 1, #xs do s = s + xs[i] end
  return s
end

local function placements(clues, n)
  if #clues == 0 then return {repeat_cell(0, n)} end
  local first = clues[1]
  local rest = rest_of(clues)
  local need = total(rest) + #rest
  local out = {}
  local start = 0
  while start + first + need <= n do
    local piece = cat(repeat_cell(0, start), repeat_cell(1, first))
    if #rest > 0 then piece[#piece + 1] = 0 end
    local tails = placements(rest, n - #piece)
    for k = 1, #tails do out[#out + 1] = cat(piece, tails[k]) end
    start = start + 1
  end
  return out
end

local function agrees(line, cand)
  local ok = true
  for i = 1, #line do
    if line[i] ~= -1 and line[i] ~= cand[i] then ok = false end
  end
  return ok
end

local function filter(xs, f)
  local out = {}
  for _, x in ipairs(xs) do
    if f(x) then out[#out + 1] = x end
  end
  return out
end

local function settle(clues, line)
  local fits = filter(placements(clues, #line), function(c) return agrees(line, c) end)
  if #fits == 0 then return line end
  local out = {}
  for i = 1, #line do
    local v = fits[1][i]
    for k = 2, #fits do
      if fits[k][i] ~= v then v = -1 end
    end
    out[#out + 1] = v
  end
  return out
end

local function column(grid, c)
  local out = {}
  for r = 1, #grid do out[r] = grid[r][c] end
  return out
end

local function put_column(grid, c, col)
  local out = {}
  for r = 1, #grid do
    local row = {}
    for i = 1, #grid[r] do row[i] = grid[r][i] end
    row[c] = col[r]
    out[r] = row
  end
  return out
end

local function same_line(a, b)
  local same = true
  for i = 1, #a do
    if a[i] ~= b[i] then same = false end
  end
  return same
end

local function runs_of(line)
  local out = {}
  local run = 0
  for i = 1, #line do
    if line[i] == 1 then
      run = run + 1
    else
      if run > 0 then out[#out + 1] = run end
      run = 0
    end
  end
  if run > 0 then out[#out + 1] = run end
  return out
end

local function picture(seed, size)
  local rows = {}
  local s = seed
  for r = 1, size do
    local row = {}
    for c = 1, size do
      s = (s * 16807) % 2147483647
      row[c] = (s % 100 < 52) and 1 or 0
    end
    rows[r] = row
  end
  return rows
end

local function solve(row_clues, col_clues)
  local size = #row_clues
  local grid = {}
  for r = 1, size do grid[r] = repeat_cell(-1, size) end
  local changed = true
  local sweeps = 0
  while changed do
    changed = false
    sweeps = sweeps + 1
    for r = 1, size do
      local line = settle(row_clues[r], grid[r])
      if not same_line(line, grid[r]) then
        grid[r] = line
        changed = true
      end
    end
    for c = 1, size do
      local col = column(grid, c)
      local line = settle(col_clues[c], col)
      if not same_line(line, col) then
        grid = put_column(grid, c, line)
        changed = true
      end
    end
  end
  return grid, sweeps
end

local function cell_text(v)
  if v == 1 then return "#" elseif v == 0 then return "." else return "?" end
end

local size = 15
local solved = 0
local p = 0
while p < 30 do
  local pic = picture(p * 7919 + 11, size)
  local row_clues, col_clues = {}, {}
  for r = 1, size do row_clues[r] = runs_of(pic[r]) end
  for c = 1, size do col_clues[c] = runs_of(column(pic, c)) end
  local grid, sweeps = solve(row_clues, col_clues)
  local unknown = 0
  for r = 1, size do
    for c = 1, size do
      if grid[r][c] == -1 then unknown = unknown + 1 end
    end
  end
  if unknown == 0 then solved = solved + 1 end
  print("picture " .. p .. ": " .. sweeps .. " sweeps, " .. unknown .. " cells open")
  if p % 5 == 0 then
    for r = 1, size do
      local parts = {}
      for c = 1, size do parts[c] = cell_text(grid[r][c]) end
      print("  " .. table.concat(parts, ""))
    end
  end
  p = p + 1
end
print("solved " .. solved .. " of " .. p)
