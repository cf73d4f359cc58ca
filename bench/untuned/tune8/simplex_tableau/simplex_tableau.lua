-- Same program as main.tovu: weekly bakery plans by the simplex method.
local function lcg(s) return (s * 48271) % 2147483647 end

local function week_table(products, stores, seed)
  local width = products + stores + 1
  local rows, basis = {}, {}
  for i = 0, stores - 1 do
    local row = {}
    for j = 0, width - 1 do
      seed = lcg(seed)
      local v
      if j < products then v = 1 + seed % 8
      elseif j == products + i then v = 1
      elseif j == width - 1 then v = 200 + seed % 500
      else v = 0 end
      row[j + 1] = v
    end
    rows[#rows + 1] = row
    basis[#basis + 1] = products + i
  end
  local profit = {}
  for j = 0, width - 1 do
    seed = lcg(seed)
    profit[j + 1] = (j < products) and (0 - (4 + seed % 15)) or 0
  end
  rows[#rows + 1] = profit
  return {rows = rows, basis = basis, width = width}, seed
end

local function entering(profit, last)
  local best, low = -1, -0.000001
  for j = 0, last - 1 do
    if profit[j + 1] < low then low = profit[j + 1]; best = j end
  end
  return best
end

local function leaving(rows, col, stores, last)
  local best, least = -1, 0
  for i = 0, stores - 1 do
    local row = rows[i + 1]
    if row[col + 1] > 0.000001 then
      local ratio = row[last + 1] / row[col + 1]
      if best == -1 or ratio < least then best = i; least = ratio end
    end
  end
  return best
end

local function eliminate(row, prow, width, pc)
  local f = row[pc + 1]
  if f == 0 then return row end
  local out = {}
  for j = 1, width do out[j] = row[j] - f * prow[j] end
  return out
end

local function pivot(t, pr, pc)
  local src = t.rows[pr + 1]
  local p = src[pc + 1]
  local prow = {}
  for j = 1, #src do prow[j] = src[j] / p end
  local rows = {}
  for i = 0, #t.rows - 1 do
    if i == pr then rows[i + 1] = prow else rows[i + 1] = eliminate(t.rows[i + 1], prow, t.width, pc) end
  end
  local basis = {}
  for i = 1, #t.basis do basis[i] = t.basis[i] end
  basis[pr + 1] = pc
  return {rows = rows, basis = basis, width = t.width}
end

local function solve(t, stores)
  local steps = 0
  while true do
    local last = t.width - 1
    local col = entering(t.rows[stores + 1], last)
    if col < 0 then break end
    local row = leaving(t.rows, col, stores, last)
    if row < 0 then break end
    t = pivot(t, row, col)
    steps = steps + 1
  end
  return t, steps
end

local function baked(t, products)
  local total, kinds = 0, 0
  local last = t.width - 1
  for i = 1, #t.basis do
    if t.basis[i] < products then total = total + t.rows[i][last + 1]; kinds = kinds + 1 end
  end
  return kinds, total
end

local products, stores, seed, weeks = 60, 40, 7031, 1000
local earned, pivots, loaves = 0, 0, 0
for week = 0, weeks - 1 do
  local t
  t, seed = week_table(products, stores, seed)
  local steps
  t, steps = solve(t, stores)
  local profit = t.rows[stores + 1][t.width]
  local kinds, units = baked(t, products)
  earned = earned + profit
  pivots = pivots + steps
  loaves = loaves + units
  if week % 125 == 0 then
    print(string.format("week %d: %d pivots, %d products, %.2f units, profit %.2f", week + 1, steps, kinds, units, profit))
  end
end
print(string.format("%d weeks, %d pivots, %.2f units, profit %.2f", weeks, pivots, loaves, earned))
