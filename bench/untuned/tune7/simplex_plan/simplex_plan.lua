-- Weekly production plans solved by the simplex method on a table of rows
-- (the rows are updated in place).
local function rand(s) return (s * 48271) % 2147483647 end

local function make_table(products, materials, seed)
  local rows = {}
  for i = 1, materials do
    local row = {}
    for j = 1, products do
      seed = rand(seed)
      row[#row + 1] = 1 + seed % 9
    end
    for k = 1, materials do
      row[#row + 1] = (k == i) and 1 or 0
    end
    seed = rand(seed)
    row[#row + 1] = 400 + seed % 600
    rows[#rows + 1] = row
  end
  local goal = {}
  for j = 1, products do
    seed = rand(seed)
    goal[#goal + 1] = 0 - (5 + seed % 20)
  end
  for k = 1, materials + 1 do goal[#goal + 1] = 0 end
  rows[#rows + 1] = goal
  return rows, seed
end

local function entering(goal, width)
  local best, low = -1, -0.000000001
  for j = 1, width - 1 do
    if goal[j] < low then low = goal[j]; best = j end
  end
  return best
end

local function leaving(rows, col, materials, width)
  local best, ratio = -1, 0
  for i = 1, materials do
    local a = rows[i][col]
    if a > 0.000000001 then
      local r = rows[i][width] / a
      if best < 0 or r < ratio then best = i; ratio = r end
    end
  end
  return best
end

local function pivot(rows, pr, pc, width)
  local prow = rows[pr]
  local p = prow[pc]
  for j = 1, width do prow[j] = prow[j] / p end
  for i = 1, #rows do
    if i ~= pr then
      local r = rows[i]
      local f = r[pc]
      if f ~= 0 then
        for j = 1, width do r[j] = r[j] - f * prow[j] end
      end
    end
  end
end

local function solve(rows, products, materials)
  local width = products + materials + 1
  local steps = 0
  while steps < 400 do
    local col = entering(rows[materials + 1], width)
    if col < 0 then break end
    local row = leaving(rows, col, materials, width)
    if row < 0 then break end
    pivot(rows, row, col, width)
    steps = steps + 1
  end
  return steps
end

local products, materials = 90, 60
local width = products + materials + 1
local seed = 20270103
local plans = 500
local total, pivots, made, best = 0, 0, 0, 0
for week = 0, plans - 1 do
  local rows
  rows, seed = make_table(products, materials, seed)
  local steps = solve(rows, products, materials)
  local profit = rows[materials + 1][width]
  pivots = pivots + steps
  total = total + profit
  if profit > best then best = profit end
  for i = 1, materials do
    local r = rows[i]
    for j = 1, products do
      if r[j] == 1 and r[width] > 0 then made = made + r[width] end
    end
  end
  if week % 100 == 99 then
    print(string.format("week %d profit %.4f pivots so far %d", week + 1, profit, pivots))
  end
end
print(string.format("plans %d pivots %d total profit %.4f best %.4f units %.4f",
  plans, pivots, total, best, made))
