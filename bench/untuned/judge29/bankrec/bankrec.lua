-- Bank reconciliation: a year of book entries against the bank's statement.
-- Lines are matched on amount within a few days of posting; what is left is
-- checked for typed-in amounts off by a multiple of nine, and the rest is
-- reported as outstanding (in the books only) or bank-only.

local ENTRIES = 400000
local PAYEES = 40
local DAYS = 360
local WINDOW = 5

local seed = 1
local function rnd(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local function money(c)
  local a = math.abs(c)
  local s = string.format("%d.%02d", math.floor(a / 100), a % 100)
  if c < 0 then return "-" .. s end
  return s
end

local function make_ledger(n)
  local xs = {}
  for i = 0, n - 1 do
    local day = rnd(DAYS)
    local amt = rnd(50000) + 100
    if rnd(10) < 7 then amt = -amt end
    xs[#xs + 1] = { id = i, day = day, amount = amt, payee = rnd(PAYEES) }
  end
  return xs
end

local function make_statement(ledger)
  local buckets = {}
  for d = 0, DAYS - 1 do buckets[d] = {} end
  for _, e in ipairs(ledger) do
    local r = rnd(100)
    local day = e.day + rnd(WINDOW)
    if r < 84 then
      if day < DAYS then
        local b = buckets[day]
        b[#b + 1] = { day, e.amount, e.payee }
      end
    elseif r < 90 then
      local off = 9 * (rnd(9) + 1)
      if rnd(2) ~= 0 then off = -off end
      if day < DAYS then
        local b = buckets[day]
        b[#b + 1] = { day, e.amount + off, e.payee }
      end
    end
  end
  for m = 0, 11 do
    local d = m * 30 + 29
    local b = buckets[d]
    b[#b + 1] = { d, -1500, PAYEES }
    b[#b + 1] = { d, rnd(3000) + 1, PAYEES }
  end
  for _ = 1, 300 do
    local d = rnd(DAYS)
    local amt = -(rnd(20000) + 100)
    local b = buckets[d]
    b[#b + 1] = { d, amt, rnd(PAYEES) }
  end
  local lines = {}
  for d = 0, DAYS - 1 do
    for _, l in ipairs(buckets[d]) do
      lines[#lines + 1] = { id = #lines, day = l[1], amount = l[2], payee = l[3] }
    end
  end
  return lines
end

local function in_window(e, day)
  return e.day <= day and day <= e.day + WINDOW
end

seed = 20240601
local ledger = make_ledger(ENTRIES)
local bank = make_statement(ledger)
print(string.format("book entries %d, bank lines %d", #ledger, #bank))

local index = {}
for _, e in ipairs(ledger) do
  local list = index[e.amount]
  if not list then list = {}; index[e.amount] = list end
  list[#list + 1] = e.id
end

local booked, cleared, lags = {}, {}, {}
for i = 0, #ledger - 1 do booked[i] = false end
for j = 1, #bank do cleared[j] = 0 end
for l = 0, WINDOW do lags[l] = 0 end

local function entry(id) return ledger[id + 1] end

for j, b in ipairs(bank) do
  local best = -1
  for _, id in ipairs(index[b.amount] or {}) do
    local e = entry(id)
    if not booked[id] and in_window(e, b.day) then
      if best < 0 or e.day < entry(best).day then best = id end
    end
  end
  if best >= 0 then
    booked[best] = true
    cleared[j] = 1
    local lag = b.day - entry(best).day
    lags[lag] = lags[lag] + 1
  end
end

local left = {}
for i = 0, #ledger - 1 do
  if not booked[i] then
    local e = entry(i)
    local key = e.payee * DAYS + e.day
    local g = left[key]
    if not g then g = {}; left[key] = g end
    g[#g + 1] = i
  end
end
local corrections, corr_diff = 0, 0
for j, b in ipairs(bank) do
  if cleared[j] == 0 and b.payee < PAYEES then
    local best = -1
    for d = math.max(b.day - WINDOW, 0), b.day do
      local g = left[b.payee * DAYS + d]
      if g then
        for _, id in ipairs(g) do
          local diff = b.amount - entry(id).amount
          if best < 0 and not booked[id] and diff ~= 0 and diff % 9 == 0
              and math.abs(diff) <= 81 then
            best = id
          end
        end
      end
    end
    if best >= 0 then
      booked[best] = true
      cleared[j] = 2
      corrections = corrections + 1
      corr_diff = corr_diff + b.amount - entry(best).amount
    end
  end
end

local function zeros() local t = {} for m = 0, 11 do t[m] = 0 end return t end
local book_sum, book_open, open_n = zeros(), zeros(), zeros()
for i = 0, #ledger - 1 do
  local e = entry(i)
  local m = math.floor(e.day / 30)
  book_sum[m] = book_sum[m] + e.amount
  if not booked[i] then
    book_open[m] = book_open[m] + e.amount
    open_n[m] = open_n[m] + 1
  end
end
local bank_sum, only_sum, only_n, fixed_n = zeros(), zeros(), zeros(), zeros()
for j, b in ipairs(bank) do
  local m = math.floor(b.day / 30)
  bank_sum[m] = bank_sum[m] + b.amount
  if cleared[j] == 0 then
    only_sum[m] = only_sum[m] + b.amount
    only_n[m] = only_n[m] + 1
  end
  if cleared[j] == 2 then fixed_n[m] = fixed_n[m] + 1 end
end
for m = 0, 11 do
  print(string.format("month %d: books %s bank %s outstanding %d (%s) bank-only %d (%s) corrected %d",
    m + 1, money(book_sum[m]), money(bank_sum[m]), open_n[m], money(book_open[m]),
    only_n[m], money(only_sum[m]), fixed_n[m]))
end
for lag = 0, WINDOW do
  print(string.format("cleared after %d days: %d", lag, lags[lag]))
end

local limit = -1000000000
for _ = 1, 5 do
  local worst = nil
  for j, b in ipairs(bank) do
    if cleared[j] == 0 and b.amount < 0 and b.amount > limit then
      if not worst or b.amount < worst.amount then worst = b end
    end
  end
  if worst then
    print(string.format("bank-only charge on day %d: %s (payee %d)", worst.day, money(worst.amount), worst.payee))
    limit = worst.amount
  end
end

local book, bank_total, outstanding, only = 0, 0, 0, 0
for m = 0, 11 do
  book = book + book_sum[m]
  bank_total = bank_total + bank_sum[m]
  outstanding = outstanding + book_open[m]
  only = only + only_sum[m]
end
print(string.format("book balance %s, bank balance %s", money(book), money(bank_total)))
print(string.format("outstanding %s, bank-only %s, corrections %d worth %s", money(outstanding), money(only), corrections, money(corr_diff)))
print("unexplained " .. money(book - bank_total - outstanding + only + corr_diff))
