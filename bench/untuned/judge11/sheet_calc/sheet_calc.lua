-- A small spreadsheet: the first row holds numbers, every other cell a
-- formula over cells of the rows above it. Each round edits a few numbers
-- and recalculates the whole sheet; totals and a checksum are printed.

local COLS, ROWS = 12, 24
local M = 1000003
local LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"

local function next_seed(s) return (s * 16807) % 2147483647 end

local function cell_name(i)
  local c = i % COLS
  return LETTERS:sub(c + 1, c + 1) .. (math.floor(i / COLS) + 1)
end

-- A random formula for a cell in the given row; answers formula, seed.
local function make_expr(row, depth, seed)
  local s = next_seed(seed)
  local kind = s % 8
  if depth == 0 or kind < 2 then
    s = next_seed(s)
    if kind == 0 and depth > 0 then return { k = "num", n = s % 100 }, s end
    local r = row - 1 - s % math.min(row, 2)
    s = next_seed(s)
    return { k = "ref", i = r * COLS + s % COLS }, s
  end
  if kind == 5 or kind == 6 then
    s = next_seed(s)
    local lo = s % COLS
    s = next_seed(s)
    local hi = lo + s % (COLS - lo)
    local base = (row - 1) * COLS
    return { k = kind == 5 and "sum" or "max", lo = base + lo, hi = base + hi }, s
  end
  local a, b
  a, s = make_expr(row, depth - 1, s)
  b, s = make_expr(row, depth - 1, s)
  if kind == 7 then
    local c
    c, s = make_expr(row, depth - 1, s)
    return { k = "pick", c = a, a = b, b = c }, s
  end
  if kind == 2 then return { k = "add", a = a, b = b }, s end
  if kind == 3 then return { k = "sub", a = a, b = b }, s end
  return { k = "mul", a = a, b = b }, s
end

local function eval(e, vals)
  local k = e.k
  if k == "num" then return e.n
  elseif k == "ref" then return vals[e.i]
  elseif k == "add" then return (eval(e.a, vals) + eval(e.b, vals)) % M
  elseif k == "sub" then return (eval(e.a, vals) - eval(e.b, vals) + M) % M
  elseif k == "mul" then return (eval(e.a, vals) * eval(e.b, vals)) % M
  elseif k == "sum" then
    local total = 0
    for i = e.lo, e.hi do total = (total + vals[i]) % M end
    return total
  elseif k == "max" then
    local best = 0
    for i = e.lo, e.hi do best = math.max(best, vals[i]) end
    return best
  else
    if eval(e.c, vals) % 2 == 1 then return eval(e.a, vals) end
    return eval(e.b, vals)
  end
end

local function show(e)
  local k = e.k
  if k == "num" then return tostring(e.n)
  elseif k == "ref" then return cell_name(e.i)
  elseif k == "add" then return "(" .. show(e.a) .. "+" .. show(e.b) .. ")"
  elseif k == "sub" then return "(" .. show(e.a) .. "-" .. show(e.b) .. ")"
  elseif k == "mul" then return show(e.a) .. "*" .. show(e.b)
  elseif k == "sum" then return "SUM(" .. cell_name(e.lo) .. ":" .. cell_name(e.hi) .. ")"
  elseif k == "max" then return "MAX(" .. cell_name(e.lo) .. ":" .. cell_name(e.hi) .. ")"
  else return "IF(ODD(" .. show(e.c) .. ")," .. show(e.a) .. "," .. show(e.b) .. ")" end
end

-- How many cells a formula reads.
local function reads(e)
  local k = e.k
  if k == "num" then return 0
  elseif k == "ref" then return 1
  elseif k == "sum" or k == "max" then return e.hi - e.lo + 1
  elseif k == "pick" then return reads(e.c) + reads(e.a) + reads(e.b)
  else return reads(e.a) + reads(e.b) end
end

local function recalc(cells)
  local vals = {}
  for i = 0, #cells do vals[i] = eval(cells[i].formula, vals) end
  return vals
end

local seed = 777
local cells = {}
for i = 0, COLS * ROWS - 1 do
  local row = math.floor(i / COLS)
  if row == 0 then
    seed = next_seed(seed)
    cells[i] = { name = cell_name(i), formula = { k = "num", n = seed % 1000 } }
  else
    local f
    f, seed = make_expr(row, 3, seed)
    cells[i] = { name = cell_name(i), formula = f }
  end
end
local total_reads = 0
for i = 0, #cells do total_reads = total_reads + reads(cells[i].formula) end
local rounds = 3000
local checksum, last_total = 0, 0
for r = 1, rounds do
  for edit = 1, 3 do
    seed = next_seed(seed)
    local at = seed % COLS
    seed = next_seed(seed)
    cells[at] = { name = cell_name(at), formula = { k = "num", n = seed % 1000 } }
  end
  local vals = recalc(cells)
  last_total = 0
  for c = 0, COLS - 1 do last_total = (last_total + vals[(ROWS - 1) * COLS + c]) % M end
  local biggest = 0
  for i = 0, #vals do biggest = math.max(biggest, vals[i]) end
  checksum = (checksum * 131 + last_total + biggest) % 1000000007
end
print("cells: " .. (#cells + 1) .. ", cells read by formulas: " .. total_reads)
local sample = cells[COLS * 5 + 2]
print(sample.name .. " = " .. show(sample.formula))
print("rounds: " .. rounds .. ", last row total: " .. last_total .. ", checksum: " .. checksum)
