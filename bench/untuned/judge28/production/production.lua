-- Production planning: each week a workshop chooses how much of each
-- product to make from its stock of materials and hours, to earn the most.
-- Every week is a linear programme solved with the simplex method on a
-- table of rows.

local EPS = 0.000000001

local function next_seed(s) return s * 16807 % 2147483647 end

-- A random week, and the seed after it.
local function make_week(seed, products, materials)
  local s = seed
  local profit = {}
  for j = 1, products do
    s = next_seed(s)
    profit[j] = 3 + s % 40
  end
  local needs = {}
  for i = 1, materials do
    local row = {}
    for j = 1, products do
      s = next_seed(s)
      local a = s % 12
      -- A third of the products do not need this material at all.
      if a < 4 then a = 0 else a = (a - 3) / 2 end
      row[j] = a
    end
    needs[i] = row
  end
  local stock = {}
  for i = 1, materials do
    s = next_seed(s)
    stock[i] = 100 + s % 900
  end
  return { profit = profit, needs = needs, stock = stock }, s
end

-- The starting table: one row per material with its slack column, then
-- the row of profits, negated; the last column is the right-hand side.
local function first_table(w)
  local m, n = #w.stock, #w.profit
  local rows = {}
  for i = 1, m do
    local row = {}
    for c = 1, n + m + 1 do
      if c <= n then row[c] = w.needs[i][c]
      elseif c == n + m + 1 then row[c] = w.stock[i]
      elseif c - n == i then row[c] = 1
      else row[c] = 0 end
    end
    rows[i] = row
  end
  local last = {}
  for c = 1, n + m + 1 do
    if c <= n then last[c] = 0 - w.profit[c] else last[c] = 0 end
  end
  rows[m + 1] = last
  return rows
end

-- The column to bring in: the most negative profit, or nil when none is.
local function entering(last)
  local best, low = nil, 0 - EPS
  for c = 1, #last - 1 do
    if last[c] < low then low, best = last[c], c end
  end
  return best
end

-- The row to take out: the smallest ratio, or nil when the column is free.
local function leaving(rows, col)
  local rhs = #rows[1]
  local best, low = nil, 0
  for r = 1, #rows - 1 do
    local a = rows[r][col]
    if a > EPS then
      local q = rows[r][rhs] / a
      if best == nil or q < low then best, low = r, q end
    end
  end
  return best
end

local function pivot(rows, pr, col)
  local p = rows[pr]
  local scale = p[col]
  for c = 1, #p do p[c] = p[c] / scale end
  for r = 1, #rows do
    if r ~= pr then
      local row = rows[r]
      local f = row[col]
      for c = 1, #row do row[c] = row[c] - f * p[c] end
    end
  end
end

local function solve(w)
  local m, n = #w.stock, #w.profit
  local rows = first_table(w)
  -- basis[i]: the column whose value row i gives
  local basis = {}
  for i = 1, m do basis[i] = n + i end
  local pivots = 0
  local status = "going"
  while status == "going" do
    local col = entering(rows[m + 1])
    if not col then
      status = "best"
    else
      local pr = leaving(rows, col)
      if not pr then
        status = "unbounded"
      else
        pivot(rows, pr, col)
        basis[pr] = col
        pivots = pivots + 1
        if pivots > 500 then status = "stuck" end
      end
    end
  end
  local rhs = n + m + 1
  local amounts = {}
  for j = 1, n do amounts[j] = 0 end
  for i = 1, m do
    if basis[i] <= n then amounts[basis[i]] = rows[i][rhs] end
  end
  -- What one more unit of each material would earn.
  local prices = {}
  for i = 1, m do prices[i] = rows[m + 1][n + i] end
  return { status = status, profit = rows[m + 1][rhs], amounts = amounts, prices = prices, pivots = pivots }
end

local function check(w, ans)
  -- The plan must fit in the stock; answers the largest overrun.
  local worst = 0
  for i = 1, #w.stock do
    local used = 0
    for j = 1, #w.profit do
      used = used + w.needs[i][j] * ans.amounts[j]
    end
    worst = math.max(worst, used - w.stock[i])
  end
  return worst
end

local weeks, products, materials = 500, 90, 60
local seed = 4242
local total, total_pivots, worst, made = 0, 0, 0, 0
local dearest = {}
for i = 1, materials do dearest[i] = 0 end
for k = 1, weeks do
  local w
  w, seed = make_week(seed, products, materials)
  local ans = solve(w)
  total = total + ans.profit
  total_pivots = total_pivots + ans.pivots
  worst = math.max(worst, check(w, ans))
  local kinds = 0
  for j = 1, products do
    if ans.amounts[j] > EPS then kinds = kinds + 1 end
  end
  made = made + kinds
  -- The material whose shortage costs the most this week.
  local top = 1
  for i = 2, materials do
    if ans.prices[i] > ans.prices[top] then top = i end
  end
  dearest[top] = dearest[top] + 1
  if k % 25 == 0 then
    print(string.format("week %d: %s profit %.2f after %d pivots, %d products, dearest material %d at %.3f",
      k, ans.status, ans.profit, ans.pivots, kinds, top - 1, ans.prices[top]))
  end
end
print(string.format("total profit %.2f, %d pivots, %d products made in all", total, total_pivots, made))
print(string.format("largest overrun of stock %.6f", worst))
local line = "dearest material counts:"
for i = 1, materials do line = line .. " " .. dearest[i] end
print(line)
