-- A year of book entries reconciled against the bank's statement by
-- sorting both sides by amount and date and walking them together.
local FIRST = {"Acme", "Globex", "Initech", "Umbrella", "Stark", "Wayne", "Hooli", "Vandelay", "Soylent", "Tyrell"}
local SECOND = {"Foods", "Energy", "Rentals", "Logistics", "Payroll", "Insurance", "Telecom", "Supplies"}

local function next_seed(s) return (s * 16807) % 2147483647 end
local function payee_name(k)
  return FIRST[k % 10 + 1] .. " " .. SECOND[math.floor(k / 10) % 8 + 1] .. " Ltd " .. math.floor(k / 80)
end
local function bank_name(name) return string.upper(name):sub(1, 24) end
local function abs_diff(a, b) if a > b then return a - b else return b - a end end
local function before(a, b)
  if a.amount ~= b.amount then return a.amount < b.amount end
  if a.day ~= b.day then return a.day < b.day end
  return a.id < b.id
end

local n_book = 400000
local names = {}
for k = 0, 1999 do names[k] = payee_name(k) end
local recur = {}
for j = 0, 199 do recur[j] = 599 + j * 250 end

local seed = 20270104
local book, bank = {}, {}
for i = 0, n_book - 1 do
  local day = math.floor(i * 365 / n_book)
  seed = next_seed(seed)
  local payee = names[seed % 2000]
  seed = next_seed(seed)
  local amount
  if seed % 20 == 0 then seed = next_seed(seed); amount = recur[seed % 200]
  else seed = next_seed(seed); amount = 100 + seed % 500000 end
  book[#book + 1] = {id = i, day = day, amount = amount, payee = payee}
  seed = next_seed(seed)
  if seed % 100 >= 10 then
    seed = next_seed(seed)
    local shift = seed % 4
    if seed % 100 < 3 then shift = 6 + seed % 5 end
    seed = next_seed(seed)
    local posted = amount
    if seed % 100 < 2 then posted = amount + 9 * (1 + seed % 9) end
    bank[#bank + 1] = {id = #bank, day = day + shift, amount = posted, name = bank_name(payee)}
  end
  seed = next_seed(seed)
  if seed % 50 == 0 then
    bank[#bank + 1] = {id = #bank, day = day, amount = 250 + (seed % 5) * 100, name = "BANK FEE"}
  end
end
print(string.format("book entries: %d, bank lines: %d", #book, #bank))

table.sort(book, before)
table.sort(bank, before)
print(string.format("sorted: smallest %d / %d, largest %d / %d", book[1].amount, bank[1].amount, book[#book].amount, bank[#bank].amount))

local nb, nk = #book, #bank
local used, done = {}, {}
for j = 1, nk do used[j] = 0 end
for i = 1, nb do done[i] = 0 end
local by_payee, by_date, check = 0, 0, 0
local i, j = 1, 1
while i <= nb and j <= nk do
  local amount = book[i].amount
  if amount < bank[j].amount then i = i + 1
  elseif amount > bank[j].amount then j = j + 1
  else
    local j_end = j
    while j_end <= nk and bank[j_end].amount == amount do j_end = j_end + 1 end
    while i <= nb and book[i].amount == amount do
      local e = book[i]
      local want = bank_name(e.payee)
      local best, best_score = -1, 1000
      for c = j, j_end - 1 do
        if used[c] == 0 then
          local l = bank[c]
          local d = abs_diff(l.day, e.day)
          if d <= 5 then
            local score = 10 + d
            if l.name == want then score = d end
            if score < best_score then best, best_score = c, score end
          end
        end
      end
      if best >= 0 then
        used[best] = 1
        done[i] = 1
        if best_score < 10 then by_payee = by_payee + 1 else by_date = by_date + 1 end
        check = (check + e.id * 31 + bank[best].id) % 1000003
      end
      i = i + 1
    end
    j = j_end
  end
end
print(string.format("matched on amount: %d (payee agrees %d, date only %d)", by_payee + by_date, by_payee, by_date))

local store = {}
for j = 1, nk do
  if used[j] == 0 then
    local key = "p" .. bank[j].name
    local t = store[key]
    if not t then t = {}; store[key] = t end
    t[#t + 1] = j
  end
end
local mistyped, mistyped_sum, missing, missing_sum = 0, 0, 0, 0
for i = 1, nb do
  if done[i] == 0 then
    local e = book[i]
    local cands = store["p" .. bank_name(e.payee)] or {}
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
      check = (check + e.id * 31 + bank[best].id) % 1000003
    else
      missing = missing + 1
      missing_sum = missing_sum + e.amount
    end
  end
end
print(string.format("mistyped amounts: %d (%d cents apart)", mistyped, mistyped_sum))
print(string.format("missing from the bank: %d (%d cents)", missing, missing_sum))
local fees, others = 0, 0
for j = 1, nk do
  if used[j] == 0 then
    if bank[j].name == "BANK FEE" then fees = fees + 1 else others = others + 1 end
  end
end
print(string.format("bank fees: %d, bank lines not in the book: %d", fees, others))
print("check " .. check)
