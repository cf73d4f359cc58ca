-- Same program as main.tovu: weekly print-shop plans by the simplex method.
local function drift(s) return (s * 37 + 11) % 1009 end

local function week_plan(jobs, stocks, seed)
  local width = jobs + stocks + 1
  local rows, basis = {}, {}
  for i = 0, stocks - 1 do
    local row = {}
    for j = 0, width - 1 do
      seed = drift(seed)
      local v
      if j < jobs then v = 1 + seed % 6
      elseif j == jobs + i then v = 1
      elseif j == width - 1 then v = 100 + seed % 200
      else v = 0 end
      row[j + 1] = v
    end
    rows[#rows + 1] = row
    basis[#basis + 1] = jobs + i
  end
  local goal = {}
  for j = 0, width - 1 do
    seed = drift(seed)
    goal[j + 1] = (j < jobs) and (0 - (2 + seed % 9)) or 0
  end
  rows[#rows + 1] = goal
  return {rows = rows, basis = basis}, seed
end

local function entering(goal)
  local col, low = -1, -0.000001
  for j = 0, #goal - 2 do
    if goal[j + 1] < low then low = goal[j + 1]; col = j end
  end
  return col
end

local function leaving(rows, col)
  local row, best = -1, 0
  local last = #rows[1] - 1
  for i = 0, #rows - 2 do
    local r = rows[i + 1]
    if r[col + 1] > 0.000001 then
      local q = r[last + 1] / r[col + 1]
      if row < 0 or q < best then row = i; best = q end
    end
  end
  return row
end

local function pivot(plan, pr, pc)
  local rows = plan.rows
  local src = rows[pr + 1]
  local p = src[pc + 1]
  local prow = {}
  for j = 1, #src do prow[j] = src[j] / p end
  local fresh = {}
  for i = 0, #rows - 1 do
    local r = rows[i + 1]
    local f = r[pc + 1]
    if i == pr then fresh[i + 1] = prow
    else
      local out = {}
      for j = 0, #r - 1 do
        if j == pc then out[j + 1] = 0 else out[j + 1] = r[j + 1] - f * prow[j + 1] end
      end
      fresh[i + 1] = out
    end
  end
  local basis = {}
  for i = 1, #plan.basis do basis[i] = plan.basis[i] end
  basis[pr + 1] = pc
  return {rows = fresh, basis = basis}
end

local function solve(plan)
  local steps = 0
  local col = entering(plan.rows[#plan.rows])
  while col >= 0 do
    local row = leaving(plan.rows, col)
    if row < 0 then col = -1
    else
      plan = pivot(plan, row, col)
      steps = steps + 1
      col = entering(plan.rows[#plan.rows])
    end
  end
  return plan, steps
end

local function jobs_text(plan, jobs)
  local parts = {}
  local last = #plan.rows[1]
  for i = 1, #plan.basis do
    local b = plan.basis[i]
    if b < jobs then parts[#parts + 1] = string.format("job%d=%.1f", b, plan.rows[i][last]) end
  end
  return table.concat(parts, " ")
end

local jobs, stocks, seed, weeks = 40, 30, 5, 1500
local total, pivots = 0, 0
for week = 0, weeks - 1 do
  local plan
  plan, seed = week_plan(jobs, stocks, seed)
  local steps
  plan, steps = solve(plan)
  local goal = plan.rows[#plan.rows]
  local value = goal[#goal]
  total = total + value
  pivots = pivots + steps
  if week % 300 == 0 then
    print(string.format("week %d earns %.2f after %d pivots: ", week + 1, value, steps) .. jobs_text(plan, jobs))
  end
end
print(string.format("%d weeks, %d pivots, %.2f earned", weeks, pivots, total))
