-- Interest compounding over many bank accounts, in whole cents: savers
-- compound monthly and pay a fee when low, tiered accounts pay more above
-- a threshold, fixed-term deposits compound yearly and turn into savers
-- when their term ends.

local function next_seed(s) return (s * 16807) % 2147483647 end

local function money(cents)
  return string.format("%d.%02d", math.floor(cents / 100), cents % 100)
end

local function monthly(balance, bp) return math.floor(balance * bp / 120000) end

-- One month of an account; month counts from 0.
local function step(acc, month)
  local b = acc.balance + acc.deposit
  local plan = acc.plan
  if plan.kind == "Saver" then
    b = b + monthly(b, plan.bp)
    if b < 100000 then b = math.max(0, b - 500) end
    return { id = acc.id, balance = b, deposit = acc.deposit, plan = plan }
  elseif plan.kind == "Tiered" then
    local interest
    if b > plan.limit then
      interest = monthly(plan.limit, plan.low) + monthly(b - plan.limit, plan.high)
    else
      interest = monthly(b, plan.low)
    end
    return { id = acc.id, balance = b + interest, deposit = acc.deposit, plan = plan }
  else
    if month % 12 == 11 then b = b + math.floor(b * plan.bp / 10000) end
    local next_plan
    if plan.left <= 1 then
      next_plan = { kind = "Saver", bp = plan.bp - 100 }
    else
      next_plan = { kind = "Fixed", bp = plan.bp, left = plan.left - 1 }
    end
    return { id = acc.id, balance = b, deposit = acc.deposit, plan = next_plan }
  end
end

local function open_accounts(count, seed)
  local accounts = {}
  local s = seed
  for i = 0, count - 1 do
    s = next_seed(s)
    local balance = s % 2000000
    s = next_seed(s)
    local deposit = (s % 400) * 100
    s = next_seed(s)
    local pick = s % 3
    s = next_seed(s)
    local plan
    if pick == 0 then
      plan = { kind = "Saver", bp = 100 + s % 300 }
    elseif pick == 1 then
      plan = { kind = "Tiered", low = 50 + s % 100, high = 200 + s % 250, limit = 500000 + (s % 20) * 100000 }
    else
      plan = { kind = "Fixed", bp = 300 + s % 200, left = 12 * (1 + s % 30) }
    end
    accounts[#accounts + 1] = { id = 1000 + i, balance = balance, deposit = deposit, plan = plan }
  end
  return accounts
end

local function total(accounts)
  local sum = 0
  for i = 1, #accounts do sum = sum + accounts[i].balance end
  return sum
end

local function count_kind(accounts, kind)
  local n = 0
  for _, a in ipairs(accounts) do if a.plan.kind == kind then n = n + 1 end end
  return n
end

local accounts = open_accounts(10000, 4242)
print(string.format("opened %d accounts holding %s", #accounts, money(total(accounts))))
for month = 0, 359 do
  for i = 1, #accounts do accounts[i] = step(accounts[i], month) end
  if month % 36 == 35 then
    print(string.format("year %d: total %s fixed still running %d", math.floor((month + 1) / 12),
      money(total(accounts)), count_kind(accounts, "Fixed")))
  end
end
-- The five richest, picked by repeated scans.
local taken = {}
for k = 1, 5 do
  local best = nil
  for i = 1, #accounts do
    if not taken[i] and (best == nil or accounts[i].balance > accounts[best].balance) then best = i end
  end
  taken[best] = true
  local a = accounts[best]
  print(string.format("rich %d: account %d %s %s", k, a.id, a.plan.kind, money(a.balance)))
end
for _, kind in ipairs({ "Saver", "Tiered", "Fixed" }) do
  local sum = 0
  for _, a in ipairs(accounts) do if a.plan.kind == kind then sum = sum + a.balance end end
  print(string.format("%s: %d accounts, %s", kind, count_kind(accounts, kind), money(sum)))
end
