-- Payroll of a shop chain: weekly timesheets, overtime at time and a half,
-- pension and a progressive tax, a raise each year, yearly department
-- totals and at the end the best paid staff and a department table.
-- Money is kept in whole cents.

local SYLL = {"ka", "lo", "mi", "ra", "te", "su", "no", "vi", "de", "ba"}
local DEPTS = {"bakery", "dairy", "produce", "tills", "stores", "office"}
local BRACKETS = {{25000, 0}, {60000, 15}, {90000, 25}, {1000000000, 35}}

local function next_rand(s) return (s * 48271) % 2147483647 end

local function capital(s) return s:sub(1, 1):upper() .. s:sub(2) end

local function make_name(id)
  local name = capital(SYLL[id % 10 + 1]) .. SYLL[math.floor(id / 10) % 10 + 1]
  if id % 3 == 0 then name = name .. SYLL[math.floor(id / 100) % 10 + 1] end
  return name
end

local function tax_of(pay)
  local tax = 0
  local low = 0
  for k = 1, #BRACKETS do
    local top = BRACKETS[k][1]
    if pay > low then
      tax = tax + math.floor((math.min(pay, top) - low) * BRACKETS[k][2] / 100)
    end
    low = top
  end
  return tax
end

-- 1234567 cents as "12,345.67".
local function money(cents)
  local whole = string.format("%d", math.floor(cents / 100))
  local cents_part = cents % 100
  local grouped = ""
  local i = #whole
  while i > 3 do
    grouped = "," .. whole:sub(i - 2, i) .. grouped
    i = i - 3
  end
  grouped = whole:sub(1, i) .. grouped
  return string.format("%s.%02d", grouped, cents_part)
end

local function pad(s, width) return s .. string.rep(" ", width - #s) end

local seed = 99
local staff = 2400
local emps = {}
for id = 0, staff - 1 do
  seed = next_rand(seed)
  local rate = 1100 + seed % 1400
  emps[id + 1] = {id = id, name = make_name(id), dept = id % 6, rate = rate, hours = 0, gross = 0, tax = 0, net = 0}
end
for year = 1, 20 do
  local dept_pay = {0, 0, 0, 0, 0, 0}
  for week = 0, 51 do
    for i = 1, staff do
      local e = emps[i]
      local hours = 0
      for d = 0, 4 do
        seed = next_rand(seed)
        if seed % 20 ~= 0 then hours = hours + 6 + seed % 5 end
      end
      seed = next_rand(seed)
      if seed % 4 == 0 then hours = hours + 4 + seed % 4 end
      local base = math.min(hours, 40)
      local gross = base * e.rate + math.floor((hours - base) * e.rate * 3 / 2)
      local pension = math.floor(gross * 5 / 100)
      local tax = tax_of(gross - pension)
      local net = gross - pension - tax
      e.hours = e.hours + hours
      e.gross = e.gross + gross
      e.tax = e.tax + tax
      e.net = e.net + net
      dept_pay[e.dept + 1] = dept_pay[e.dept + 1] + gross
    end
  end
  local line = string.format("year %d:", year)
  for k = 1, 6 do
    line = line .. " " .. DEPTS[k] .. " " .. money(dept_pay[k])
  end
  print(line)
  -- The raise: 3 per cent, and 20 cents more for the lowest rates.
  for i = 1, staff do
    local e = emps[i]
    local rate = math.floor(e.rate * 103 / 100)
    if rate < 1500 then rate = rate + 20 end
    e.rate = rate
  end
end
-- Best paid first; equal pay keeps the lower id first.
local order = {}
for i = 1, staff do
  local e = emps[i]
  local j = #order + 1
  while j > 1 and order[j - 1].net < e.net do
    order[j] = order[j - 1]
    j = j - 1
  end
  order[j] = e
end
for i = 1, 8 do
  local e = order[i]
  print(pad(e.name, 10) .. pad(DEPTS[e.dept + 1], 9) .. string.format(" hours %d", e.hours) .. ", gross " .. money(e.gross) .. ", tax " .. money(e.tax) .. ", net " .. money(e.net))
end
for k = 0, 5 do
  local rates, net, count = 0, 0, 0
  for i = 1, staff do
    local e = emps[i]
    if e.dept == k then
      rates = rates + e.rate
      net = net + e.net
      count = count + 1
    end
  end
  print(pad(DEPTS[k + 1], 9) .. string.format(" staff %d", count) .. ", mean rate " .. money(math.floor(rates / count)) .. ", net " .. money(net))
end
