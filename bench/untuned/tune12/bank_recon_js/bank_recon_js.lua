-- Reconciles a year of book entries with the bank's statement, written the
-- way one would with objects: every step returns a new table.
local COMPANIES = {"Acme", "Globex", "Initech", "Umbrella", "Stark", "Wayne", "Hooli", "Vandelay", "Soylent", "Tyrell"}
local TRADES = {"Foods", "Energy", "Rentals", "Logistics", "Payroll", "Insurance", "Telecom", "Supplies"}
local MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}

local function rng_next(r) return {seed = (r.seed * 16807) % 2147483647} end
local function payee_name(k)
  return COMPANIES[k % 10 + 1] .. " " .. TRADES[math.floor(k / 10) % 8 + 1] .. " Ltd " .. tostring(math.floor(k / 80))
end
local function normalize(name) return string.upper(name):sub(1, 24) end
local function day_label(day)
  local m = math.floor(day * 12 / 365)
  return MONTHS[m + 1] .. " " .. tostring(day - math.floor(m * 365 / 12) + 1)
end
local function cents(amount)
  local c = amount % 100
  local pad = c < 10 and "0" or ""
  return tostring(math.floor(amount / 100)) .. "." .. pad .. tostring(c)
end
local function make_txn(rng, i, total, names, recur)
  local day = math.floor(i * 365 / total)
  local r = rng_next(rng)
  local payee = names[r.seed % #names + 1]
  r = rng_next(r)
  local amount
  if r.seed % 20 == 0 then
    r = rng_next(r); amount = recur[r.seed % #recur + 1]
  else
    r = rng_next(r); amount = 100 + r.seed % 500000
  end
  return {rng = r, txn = {id = i, day = day, amount = amount, payee = payee, matched = false}}
end
local function gap(a, b) return math.abs(a - b) end
local function filter(xs, f)
  local out = {}
  for _, x in ipairs(xs) do if f(x) then out[#out + 1] = x end end
  return out
end

local store = {}
local function lpush(key, v)
  local t = store[key]
  if not t then t = {}; store[key] = t end
  t[#t + 1] = v
end

local function best_by_amount(txn, bank)
  local ids = store["amount:" .. tostring(txn.amount)] or {}
  local open = filter(ids, function(j) return not bank[j + 1].matched and gap(bank[j + 1].day, txn.day) <= 5 end)
  local want = normalize(txn.payee)
  local best = {index = -1, score = 1000}
  for k = 1, #open do
    local line = bank[open[k] + 1]
    local score = gap(line.day, txn.day) + (line.payee == want and 0 or 10)
    if score < best.score then best = {index = open[k], score = score} end
  end
  return best
end
local function best_by_payee(txn, bank)
  local ids = store["payee:" .. normalize(txn.payee)] or {}
  local open = filter(ids, function(j)
    local l = bank[j + 1]
    return not l.matched and gap(l.day, txn.day) <= 5 and gap(l.amount, txn.amount) <= 100
  end)
  local best = {index = -1, score = 1000000}
  for k = 1, #open do
    local line = bank[open[k] + 1]
    local score = gap(line.amount, txn.amount)
    if score < best.score then best = {index = open[k], score = score} end
  end
  return best
end
local function mark(l) return {id = l.id, day = l.day, amount = l.amount, payee = l.payee, matched = true} end
local function settle(t) return {id = t.id, day = t.day, amount = t.amount, payee = t.payee, matched = true} end
local function S(a, b, c, d, e, f) return {by_payee = a, by_date = b, mistyped = c, mistyped_cents = d, missing = e, missing_cents = f} end

local total = 400000
local names = {}
for k = 0, 1999 do names[#names + 1] = payee_name(k) end
local recur = {}
for j = 0, 199 do recur[#recur + 1] = 599 + j * 250 end

local rng = {seed = 20270104}
local book, bank = {}, {}
for i = 0, total - 1 do
  local g = make_txn(rng, i, total, names, recur)
  rng = g.rng
  local t = g.txn
  book[#book + 1] = t
  rng = rng_next(rng)
  if rng.seed % 100 >= 10 then
    rng = rng_next(rng)
    local shift = rng.seed % 4
    if rng.seed % 100 < 3 then shift = 6 + rng.seed % 5 end
    rng = rng_next(rng)
    local posted = t.amount
    if rng.seed % 100 < 2 then posted = t.amount + 9 * (1 + rng.seed % 9) end
    bank[#bank + 1] = {id = #bank, day = t.day + shift, amount = posted, payee = normalize(t.payee), matched = false}
  end
  rng = rng_next(rng)
  if rng.seed % 50 == 0 then
    bank[#bank + 1] = {id = #bank, day = t.day, amount = 250 + (rng.seed % 5) * 100, payee = "BANK FEE", matched = false}
  end
end
print("book: " .. tostring(#book) .. " entries, bank: " .. tostring(#bank) .. " lines")

for j = 0, #bank - 1 do lpush("amount:" .. tostring(bank[j + 1].amount), j) end

local summary = S(0, 0, 0, 0, 0, 0)
local check = 0
for i = 1, total do
  local t = book[i]
  local pick = best_by_amount(t, bank)
  if pick.index >= 0 then
    bank[pick.index + 1] = mark(bank[pick.index + 1])
    book[i] = settle(t)
    local s = summary
    if pick.score < 10 then
      summary = S(s.by_payee + 1, s.by_date, s.mistyped, s.mistyped_cents, s.missing, s.missing_cents)
    else
      summary = S(s.by_payee, s.by_date + 1, s.mistyped, s.mistyped_cents, s.missing, s.missing_cents)
    end
    check = (check * 31 + pick.index) % 1000003
  end
end
print("matched on amount: " .. tostring(summary.by_payee + summary.by_date) .. " (payee agrees " .. tostring(summary.by_payee) .. ", date only " .. tostring(summary.by_date) .. ")")

for j = 0, #bank - 1 do
  if not bank[j + 1].matched then lpush("payee:" .. bank[j + 1].payee, j) end
end
local report = {}
for i = 1, total do
  local t = book[i]
  if not t.matched then
    local pick = best_by_payee(t, bank)
    local s = summary
    if pick.index >= 0 then
      local line = bank[pick.index + 1]
      bank[pick.index + 1] = mark(line)
      summary = S(s.by_payee, s.by_date, s.mistyped + 1, s.mistyped_cents + pick.score, s.missing, s.missing_cents)
      if #report < 4 then
        report[#report + 1] = "  " .. day_label(t.day) .. " " .. t.payee .. " booked " .. cents(t.amount) .. ", bank " .. cents(line.amount) .. " on " .. day_label(line.day)
      end
    else
      summary = S(s.by_payee, s.by_date, s.mistyped, s.mistyped_cents, s.missing + 1, s.missing_cents + t.amount)
    end
  end
end
print("mistyped amounts: " .. tostring(summary.mistyped) .. " (" .. cents(summary.mistyped_cents) .. " apart)")
print(table.concat(report, "\n"))
print("missing from the bank: " .. tostring(summary.missing) .. " (" .. cents(summary.missing_cents) .. ")")

local left = filter(bank, function(l) return not l.matched end)
local fees = filter(left, function(l) return l.payee == "BANK FEE" end)
local fee_total = 0
for k = 1, #fees do fee_total = fee_total + fees[k].amount end
print("bank fees: " .. tostring(#fees) .. " (" .. cents(fee_total) .. ")")
print("bank lines not in the book: " .. tostring(#left - #fees))
print("check " .. tostring(check))
