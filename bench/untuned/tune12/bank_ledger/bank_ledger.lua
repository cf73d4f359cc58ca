-- A year of book entries reconciled against the bank's statement.
local FIRST = {"Acme", "Globex", "Initech", "Umbrella", "Stark", "Wayne", "Hooli", "Vandelay", "Soylent", "Tyrell"}
local SECOND = {"Foods", "Energy", "Rentals", "Logistics", "Payroll", "Insurance", "Telecom", "Supplies"}

local function next_seed(s) return (s * 16807) % 2147483647 end
local function payee_name(k)
  return FIRST[k % 10 + 1] .. " " .. SECOND[math.floor(k / 10) % 8 + 1] .. " Ltd " .. math.floor(k / 80)
end
local function bank_name(name) return string.upper(name):sub(1, 24) end
local function abs_diff(a, b) if a > b then return a - b else return b - a end end

local n_book, n_payees = 400000, 2000
local names = {}
for k = 0, n_payees - 1 do names[k] = payee_name(k) end
local recur = {}
for j = 0, 199 do recur[j] = 599 + j * 250 end

local seed = 20270104
local book, bank = {}, {}
local nbank = 0
for i = 0, n_book - 1 do
  local day = math.floor(i * 365 / n_book)
  seed = next_seed(seed)
  local payee = seed % n_payees
  seed = next_seed(seed)
  local amount
  if seed % 20 == 0 then
    seed = next_seed(seed); amount = recur[seed % 200]
  else
    seed = next_seed(seed); amount = 100 + seed % 500000
  end
  book[i] = {id = i, day = day, amount = amount, payee = payee}
  seed = next_seed(seed)
  if seed % 100 >= 10 then
    seed = next_seed(seed)
    local shift = seed % 4
    if seed % 100 < 3 then shift = 6 + seed % 5 end
    seed = next_seed(seed)
    local posted = amount
    if seed % 100 < 2 then posted = amount + 9 * (1 + seed % 9) end
    bank[nbank] = {id = nbank, day = day + shift, amount = posted, name = bank_name(names[payee])}
    nbank = nbank + 1
  end
  seed = next_seed(seed)
  if seed % 50 == 0 then
    bank[nbank] = {id = nbank, day = day, amount = 250 + (seed % 5) * 100, name = "BANK FEE"}
    nbank = nbank + 1
  end
end
print(string.format("book entries: %d, bank lines: %d", n_book, nbank))

local store = {}
local function lpush(key, v)
  local t = store[key]
  if not t then t = {}; store[key] = t end
  t[#t + 1] = v
end
for j = 0, nbank - 1 do lpush("a" .. bank[j].amount, j) end

local used, book_match = {}, {}
for j = 0, nbank - 1 do used[j] = 0 end
for i = 0, n_book - 1 do book_match[i] = -1 end
local by_payee, by_date, check = 0, 0, 0
for i = 0, n_book - 1 do
  local e = book[i]
  local cands = store["a" .. e.amount] or {}
  local best, best_score = -1, 1000
  local want = bank_name(names[e.payee])
  for c = 1, #cands do
    local bi = cands[c]
    if used[bi] == 0 then
      local l = bank[bi]
      local d = abs_diff(l.day, e.day)
      if d <= 5 then
        local score = 10 + d
        if l.name == want then score = d end
        if score < best_score then best, best_score = bi, score end
      end
    end
  end
  if best >= 0 then
    used[best] = 1
    book_match[i] = best
    if best_score < 10 then by_payee = by_payee + 1 else by_date = by_date + 1 end
    check = (check * 31 + best) % 1000003
  end
end
print(string.format("matched on amount: %d (payee agrees %d, date only %d)", by_payee + by_date, by_payee, by_date))

for j = 0, nbank - 1 do
  if used[j] == 0 then lpush("p" .. bank[j].name, j) end
end
local mistyped, mistyped_sum, missing, missing_sum, shown = 0, 0, 0, 0, 0
local by_month = {}
for m = 0, 11 do by_month[m] = 0 end
for i = 0, n_book - 1 do
  if book_match[i] < 0 then
    local e = book[i]
    local cands = store["p" .. bank_name(names[e.payee])] or {}
    local best, best_gap = -1, 1000000
    for c = 1, #cands do
      local bi = cands[c]
      if used[bi] == 0 then
        local l = bank[bi]
        if abs_diff(l.day, e.day) <= 5 then
          local gap = abs_diff(l.amount, e.amount)
          if gap <= 100 and gap < best_gap then best, best_gap = bi, gap end
        end
      end
    end
    if best >= 0 then
      used[best] = 1
      mistyped = mistyped + 1
      mistyped_sum = mistyped_sum + best_gap
      if shown < 4 then
        print(string.format("  mistyped: book %d %s %d <> bank %d %d", e.id, names[e.payee], e.amount, best, bank[best].amount))
        shown = shown + 1
      end
    else
      missing = missing + 1
      missing_sum = missing_sum + e.amount
      local m = math.floor(e.day * 12 / 365)
      by_month[m] = by_month[m] + 1
    end
  end
end
print(string.format("mistyped amounts: %d (%d cents apart)", mistyped, mistyped_sum))
print(string.format("missing from the bank: %d (%d cents)", missing, missing_sum))
local parts = {}
for m = 0, 11 do parts[#parts + 1] = tostring(by_month[m]) end
print("missing by month: [" .. table.concat(parts, ", ") .. "]")

local fees, fee_sum, others, other_sum = 0, 0, 0, 0
for j = 0, nbank - 1 do
  if used[j] == 0 then
    local l = bank[j]
    if l.name == "BANK FEE" then fees = fees + 1; fee_sum = fee_sum + l.amount
    else others = others + 1; other_sum = other_sum + l.amount end
  end
end
print(string.format("bank fees: %d (%d cents)", fees, fee_sum))
print(string.format("bank lines not in the book: %d (%d cents)", others, other_sum))
print("check " .. check)
