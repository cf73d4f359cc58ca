-- A small bank: accounts of two kinds take a year of deposits, withdrawals
-- and transfers drawn from a fixed generator; each month ends with interest,
-- fees and a report.

local function next_seed(s) return s * 16807 % 2147483647 end

local function pad2(n)
  if n < 10 then return "0" .. string.format("%d", n) end
  return string.format("%d", n)
end

local function money(cents)
  local sign = ""
  local c = cents
  if c < 0 then sign = "-"; c = -c end
  local dollars = math.floor(c / 100)
  return sign .. "$" .. string.format("%d", dollars) .. "." .. pad2(c - dollars * 100)
end

local function open_accounts(n)
  local owners = {"Ada", "Bruno", "Chiara", "Dmitri", "Elif", "Femi", "Goran", "Hana", "Ivo", "Jun", "Kemal", "Lena", "Milos"}
  local accts = {}
  for i = 0, n - 1 do
    local kind = "checking"
    if i % 3 == 0 then kind = "savings" end
    accts[i] = {id = i, owner = owners[i % #owners + 1], kind = kind,
                balance = 50000 + (i * 7919) % 200000, moves = 0, refused = 0}
  end
  return accts
end

-- Draws one move from the seed; answers the move and the next seed.
local function draw_move(seed, n)
  local s1 = next_seed(seed)
  local s2 = next_seed(s1)
  local s3 = next_seed(s2)
  local s4 = next_seed(s3)
  local pick = s1 % 10
  local a = s2 % n
  local b = s3 % n
  local amount = 100 + s4 % 40000
  if pick < 4 then return {kind = "deposit", a = a, amount = amount}, s4 end
  if pick < 7 then return {kind = "withdraw", a = a, amount = amount}, s4 end
  return {kind = "transfer", a = a, b = b, amount = amount}, s4
end

-- Applies one move; answers 1 when it went through else 0, and the amount moved.
local function apply(accts, mv)
  if mv.kind == "deposit" then
    local acct = accts[mv.a]
    acct.balance = acct.balance + mv.amount
    acct.moves = acct.moves + 1
    return 1, mv.amount
  elseif mv.kind == "withdraw" then
    local acct = accts[mv.a]
    if acct.balance < mv.amount then acct.refused = acct.refused + 1; return 0, 0 end
    acct.balance = acct.balance - mv.amount
    acct.moves = acct.moves + 1
    return 1, mv.amount
  else
    if mv.a == mv.b then return 0, 0 end
    local from = accts[mv.a]
    if from.balance < mv.amount then from.refused = from.refused + 1; return 0, 0 end
    from.balance = from.balance - mv.amount
    from.moves = from.moves + 1
    local to = accts[mv.b]
    to.balance = to.balance + mv.amount
    to.moves = to.moves + 1
    return 1, mv.amount
  end
end

local function close_month(accts, n)
  local interest, fees = 0, 0
  for i = 0, n - 1 do
    local a = accts[i]
    if a.kind == "savings" then
      if a.balance > 0 then
        local gain = math.floor(a.balance * 4 / 1000)
        interest = interest + gain
        a.balance = a.balance + gain
      end
    else
      if a.balance < 20000 then
        fees = fees + 500
        a.balance = a.balance - 500
      end
    end
  end
  return interest, fees
end

local function richest(accts, n)
  local best = 0
  for i = 1, n - 1 do
    if accts[i].balance > accts[best].balance then best = i end
  end
  return best
end

local function total(accts, n)
  local sum = 0
  for i = 0, n - 1 do sum = sum + accts[i].balance end
  return sum
end

local function owner_report(accts, n)
  local names, sums, counts = {}, {}, {}
  for i = 0, n - 1 do
    local a = accts[i]
    local found = nil
    for j = 1, #names do
      if names[j] == a.owner then found = j end
    end
    if not found then
      names[#names + 1] = a.owner
      sums[#sums + 1] = a.balance
      counts[#counts + 1] = a.moves
    else
      sums[found] = sums[found] + a.balance
      counts[found] = counts[found] + a.moves
    end
  end
  for k = 1, #names do
    print(string.format("  %s holds %s over %d moves", names[k], money(sums[k]), counts[k]))
  end
end

local n = 500
local per_month = 400000
local accts = open_accounts(n)
local seed = 20270102
print("opening total " .. money(total(accts, n)))
for month = 1, 12 do
  local done, volume = 0, 0
  for _ = 1, per_month do
    local mv
    mv, seed = draw_move(seed, n)
    local ok, amount = apply(accts, mv)
    done = done + ok
    volume = volume + amount
  end
  local interest, fees = close_month(accts, n)
  local top = richest(accts, n)
  print(string.format("month %s: %d of %d moves, volume %s, interest %s, fees %s, total %s, richest #%d %s",
    pad2(month), done, per_month, money(volume), money(interest), money(fees),
    money(total(accts, n)), accts[top].id, money(accts[top].balance)))
end
local refused, overdrawn = 0, 0
for i = 0, n - 1 do
  refused = refused + accts[i].refused
  if accts[i].balance < 0 then overdrawn = overdrawn + 1 end
end
print(string.format("refused moves %d, accounts below zero %d", refused, overdrawn))
owner_report(accts, n)
