-- A mill's weekly plans by the simplex method on a table of rows (updated
-- in place).
local function rand(s) return (s * 16807) % 2147483647 end

local function table_for(products, materials, seed)
  local rows = {}
  for i = 0, materials - 1 do
    local row = {}
    for j = 0, products + materials do
      seed = rand(seed)
      local v
      if j < products then v = (seed % 13) / 2
      elseif j == products + i then v = 1
      elseif j == products + materials then v = 300 + seed % 700
      else v = 0 end
      row[j + 1] = v
    end
    rows[#rows + 1] = row
  end
  return rows
end

local function profit_row(products, materials, seed)
  local row = {}
  for j = 0, products + materials do
    seed = rand(seed)
    row[j + 1] = (j < products) and (0 - (3 + seed % 17)) or 0
  end
  return row
end

local function most_negative(row)
  local at, low = -1, 0
  for j = 1, #row - 1 do
    if row[j] < low - 0.0000001 then low = row[j]; at = j end
  end
  return at
end

local function smallest_ratio(rows, col)
  local at, best = -1, 0
  local last = #rows[1]
  for i = 1, #rows do
    local row = rows[i]
    if row[col] > 0.0000001 then
      local q = row[last] / row[col]
      if at < 0 or q < best then at = i; best = q end
    end
  end
  return at
end

local function step(rows, goal, pr, pc)
  local prow = rows[pr]
  local p = prow[pc]
  local w = #prow
  for j = 1, w do prow[j] = prow[j] / p end
  for i = 1, #rows do
    if i ~= pr then
      local r = rows[i]
      local f = r[pc]
      for j = 1, w do r[j] = r[j] - f * prow[j] end
    end
  end
  local g = goal[pc]
  for j = 1, #goal do goal[j] = goal[j] - g * prow[j] end
end

local products, materials = 70, 45
local seed = 777
local weeks = 900
local sum, pivots, used = 0, 0, 0
for week = 0, weeks - 1 do
  local rows = table_for(products, materials, seed)
  seed = rand(seed + week)
  local goal = profit_row(products, materials, seed)
  seed = rand(seed)
  local n = 0
  local col = most_negative(goal)
  while col >= 0 and n < 300 do
    local row = smallest_ratio(rows, col)
    if row < 0 then
      col = -1
    else
      step(rows, goal, row, col)
      n = n + 1
      col = most_negative(goal)
    end
  end
  local value = goal[products + materials + 1]
  sum = sum + value
  pivots = pivots + n
  for i = 1, materials do used = used + rows[i][products + i] end
  if week % 150 == 0 then
    print(string.format("week %d value %.3f pivots %d", week, value, n))
  end
end
print(string.format("weeks %d pivots %d value %.4f slack weights %.4f", weeks, pivots, sum, used))
