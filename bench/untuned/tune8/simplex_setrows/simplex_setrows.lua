-- Same program as main.tovu: weekly furniture plans by the simplex method.
local function next_seed(s) return (s * 16807) % 2147483647 end

local function round(x)
  if x >= 0 then return math.floor(x + 0.5) else return -math.floor(-x + 0.5) end
end

local function piece_names(n)
  local kinds = {"chair", "table", "shelf", "stool", "desk", "bench", "cabinet"}
  local out = {}
  for k = 0, n - 1 do out[k + 1] = kinds[k % #kinds + 1] .. "-" .. tostring(k) end
  return out
end

local function make_rows(pieces, supplies, seed)
  local width = pieces + supplies + 1
  local rows, profit = {}, {}
  for j = 0, width - 1 do
    seed = next_seed(seed)
    profit[j + 1] = (j < pieces) and (0 - (6 + seed % 25)) or 0
  end
  rows[1] = profit
  for i = 0, supplies - 1 do
    local row = {}
    for j = 0, width - 1 do
      seed = next_seed(seed)
      if j < pieces then row[j + 1] = seed % 7
      elseif j == width - 1 then row[j + 1] = 150 + seed % 450
      elseif j - pieces == i then row[j + 1] = 1
      else row[j + 1] = 0 end
    end
    rows[#rows + 1] = row
  end
  return rows, seed
end

local function pick_column(profit)
  local col, most = -1, 0
  for j = 0, #profit - 2 do
    if profit[j + 1] < most - 0.0000001 then most = profit[j + 1]; col = j end
  end
  return col
end

local function ratio_at(row, col)
  if row[col + 1] > 0.0000001 then return row[#row] / row[col + 1] else return -1 end
end

local function pick_row(rows, col)
  local at, best = -1, 0
  for i = 1, #rows - 1 do
    local r = ratio_at(rows[i + 1], col)
    if r >= 0 then
      if at < 0 or r < best then at = i; best = r end
    end
  end
  return at
end

local function pivot(rows, pr, pc)
  local src = rows[pr + 1]
  local p = src[pc + 1]
  local prow = {}
  for j = 1, #src do prow[j] = src[j] / p end
  rows[pr + 1] = prow
  for i = 0, #rows - 1 do
    if i ~= pr then
      local row = rows[i + 1]
      local f = row[pc + 1]
      if f ~= 0 then
        local out = {}
        for j = 1, #row do out[j] = row[j] - f * prow[j] end
        rows[i + 1] = out
      end
    end
  end
  return rows
end

local function optimise(rows)
  local count = 0
  local col = pick_column(rows[1])
  while col >= 0 do
    local row = pick_row(rows, col)
    if row < 0 then col = -1
    else
      rows = pivot(rows, row, col)
      count = count + 1
      col = pick_column(rows[1])
    end
  end
  return rows, count
end

local function amount_of(rows, col)
  local found = 0
  for i = 2, #rows do
    local row = rows[i]
    if row[col + 1] == 1 then found = row[#row] end
  end
  return found
end

local function plan_text(rows, names)
  local parts = {}
  for j = 0, #names - 1 do
    local a = amount_of(rows, j)
    if a >= 10 then parts[#parts + 1] = names[j + 1] .. " x" .. string.format("%d", round(a)) end
  end
  return table.concat(parts, ", ")
end

local pieces, supplies = 55, 35
local names = piece_names(pieces)
local seed, weeks = 99991, 900
local pivots, total = 0, 0
local best, best_week = 0, 0
for week = 0, weeks - 1 do
  local rows
  rows, seed = make_rows(pieces, supplies, seed)
  local count
  rows, count = optimise(rows)
  local earned = rows[1][#rows[1]]
  pivots = pivots + count
  total = total + earned
  if earned > best then best = earned; best_week = week + 1 end
  if week % 150 == 0 then
    print("week " .. (week + 1) .. ": " .. string.format("%d", round(earned)) .. " from " .. plan_text(rows, names))
  end
end
print(string.format("weeks %d pivots %d earned %.2f", weeks, pivots, total))
print(string.format("best week %d earned %.2f", best_week, best))
