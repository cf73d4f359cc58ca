-- A year of book entries reconciled against the bank's statement. Both
-- sides carry their dates as texts ("2026-03-14"), read back into day
-- numbers; amounts are in cents. The bank posts some lines a few days
-- late, mistypes a few amounts, drops some lines and adds its own fees, and
-- writes the payee in its own way (upper case, blanks around it). Each line
-- is filed in a store table under its amount and day and under its payee
-- and day; an entry looks for its amount on its day and the five days after
-- it, and takes the first open line whose payee agrees once both are
-- lower-cased and trimmed. Entries left over look for their payee within
-- the same days and an amount a little off. The report gives totals per
-- month, kept in a list of records.
local store = {}
local function st_lpush(k, v)
  local l = store[k]
  if l == nil then l = {}; store[k] = l end
  l[#l + 1] = v
end
local EMPTY = {}

local DAYS_IN = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}
local FIRST = {}
do
  local total = 0
  for m = 1, 12 do FIRST[m] = total; total = total + DAYS_IN[m] end
  FIRST[13] = total
end
local PAYEES = {"Acme Ltd", "Northwind Traders", "Globex", "Initech", "Umbrella Corp", "Hooli", "Stark Supplies", "Wayne Freight", "Soylent", "Vandelay Imports", "Tyrell", "Cyberdyne", "Gringotts", "Monarch Paper", "Pied Piper", "Dunder Mifflin", "Bluth Company", "Oceanic Air"}
local ROUND = {1000, 1500, 2000, 2500, 4999, 5000, 7500, 9900, 10000, 12000, 15000, 19999, 25000, 30000, 39900, 50000}

local function rand(s) return (s * 48271) % 2147483647 end
local function pad2(n) if n < 10 then return "0" .. n end return tostring(n) end

local function date_of(day)
  local m = 0
  while FIRST[m + 2] <= day do m = m + 1 end
  return "2026-" .. pad2(m + 1) .. "-" .. pad2(day - FIRST[m + 1] + 1)
end

local function split(s, sep)
  local out, start = {}, 1
  while true do
    local a = string.find(s, sep, start, true)
    if not a then out[#out + 1] = string.sub(s, start); return out end
    out[#out + 1] = string.sub(s, start, a - 1)
    start = a + #sep
  end
end

local function day_of(date)
  local parts = split(date, "-")
  return FIRST[tonumber(parts[2])] + tonumber(parts[3]) - 1
end

local function month_of(date) return tonumber(split(date, "-")[2]) - 1 end

local function make_books(n, seed)
  local books = {}
  for i = 0, n - 1 do
    seed = rand(seed)
    local cents
    if seed % 4 == 0 then cents = ROUND[seed % 16 + 1] else cents = 100 + seed % 250000 end
    seed = rand(seed)
    books[#books + 1] = {date = date_of(math.floor(i * 365 / n)), cents = cents, payee = PAYEES[seed % 18 + 1]}
  end
  return books, seed
end

local function bank_name(payee, seed)
  local name = payee
  if seed % 3 == 0 then name = string.upper(payee) end
  if seed % 5 == 0 then return "  " .. name .. " " end
  return name
end

local function make_statement(books, seed)
  local lines = {}
  for i = 0, #books - 1 do
    local e = books[i + 1]
    seed = rand(seed)
    local r = seed % 100
    if r >= 6 then
      local lag
      if r < 60 then lag = 0 elseif r < 85 then lag = 1 + seed % 2 elseif r < 97 then lag = 3 + seed % 3 else lag = 6 + seed % 4 end
      local cents = e.cents
      if r < 10 then cents = e.cents + 7 * (1 + seed % 13) end
      seed = rand(seed)
      local day = math.min(364, day_of(e.date) + lag)
      lines[#lines + 1] = {date = date_of(day), cents = cents, payee = bank_name(e.payee, seed)}
    end
    if i % 700 == 699 then
      seed = rand(seed)
      lines[#lines + 1] = {date = e.date, cents = 150 + seed % 900, payee = "SERVICE FEE"}
    end
  end
  return lines
end

local function trim(t) return (string.match(t, "^%s*(.-)%s*$")) end
local function clean(payee) return string.lower(trim(payee)) end
local function is_fee(l) return string.find(l.payee, "FEE", 1, true) ~= nil end

local function find_line(e, day, lines, taken)
  local want = string.lower(e.payee)
  for off = 0, 5 do
    local cands = store[e.cents .. "/" .. (day + off)] or EMPTY
    for _, ln in ipairs(cands) do
      if not taken[ln + 1] then
        if clean(lines[ln + 1].payee) == want then return ln end
      end
    end
  end
  return -1
end

local function find_retyped(e, day, lines, taken)
  local want = string.lower(e.payee)
  for off = 0, 5 do
    local cands = store[want .. "/" .. (day + off)] or EMPTY
    for _, ln in ipairs(cands) do
      if not taken[ln + 1] and math.abs(lines[ln + 1].cents - e.cents) <= 100 then return ln end
    end
  end
  return -1
end

local function money(c) return string.format("%.2f", c / 100) end

local function add_to(months, m, kind, cents)
  local r = months[m + 1]
  if kind == 0 then r = {matched = r.matched + 1, late = r.late, retyped = r.retyped, open = r.open, open_cents = r.open_cents}
  elseif kind == 1 then r = {matched = r.matched + 1, late = r.late + 1, retyped = r.retyped, open = r.open, open_cents = r.open_cents}
  elseif kind == 2 then r = {matched = r.matched + 1, late = r.late, retyped = r.retyped + 1, open = r.open, open_cents = r.open_cents}
  else r = {matched = r.matched, late = r.late, retyped = r.retyped, open = r.open + 1, open_cents = r.open_cents + cents} end
  months[m + 1] = r
  return months
end

local books, seed = make_books(200000, 20260314)
local lines = make_statement(books, seed)
for ln = 0, #lines - 1 do
  local l = lines[ln + 1]
  if not is_fee(l) then
    local day = day_of(l.date)
    st_lpush(l.cents .. "/" .. day, ln)
    st_lpush(clean(l.payee) .. "/" .. day, ln)
  end
end
local taken = {}
for i = 1, #lines do taken[i] = false end
local kinds = {}
local lags = 0
for i = 1, #books do
  local e = books[i]
  local day = day_of(e.date)
  local at = find_line(e, day, lines, taken)
  if at >= 0 then
    taken[at + 1] = true
    local lag = day_of(lines[at + 1].date) - day
    lags = lags + lag
    kinds[i] = (lag == 0) and 0 or 1
  else
    kinds[i] = 3
  end
end
local retyped_cents = 0
for i = 1, #books do
  if kinds[i] == 3 then
    local e = books[i]
    local at = find_retyped(e, day_of(e.date), lines, taken)
    if at >= 0 then
      taken[at + 1] = true
      kinds[i] = 2
      retyped_cents = retyped_cents + lines[at + 1].cents - e.cents
    end
  end
end
local months = {}
for m = 1, 12 do months[m] = {matched = 0, late = 0, retyped = 0, open = 0, open_cents = 0} end
for i = 1, #books do
  local e = books[i]
  months = add_to(months, month_of(e.date), kinds[i], e.cents)
end
local fees, fee_cents = 0, 0
for _, l in ipairs(lines) do
  if is_fee(l) then fees = fees + 1; fee_cents = fee_cents + l.cents end
end
local strays = {}
for ln = 0, #lines - 1 do
  if not taken[ln + 1] and not is_fee(lines[ln + 1]) then strays[#strays + 1] = ln end
end
print("book entries " .. #books .. ", statement lines " .. #lines)
for m = 0, 11 do
  local r = months[m + 1]
  print("2026-" .. pad2(m + 1) .. ": matched " .. r.matched .. " (late " .. r.late .. ", retyped " .. r.retyped .. "), open " .. r.open .. " worth " .. money(r.open_cents))
end
print("days of lag " .. lags .. ", retyped off by " .. money(retyped_cents))
local open = 0
for i = 1, #kinds do if kinds[i] == 3 then open = open + 1 end end
print("open entries " .. open .. ", fees " .. fees .. " worth " .. money(fee_cents))
print("statement lines nobody booked " .. #strays)
for k = 1, math.min(5, #strays) do
  local l = lines[strays[k] + 1]
  print("  " .. l.date .. " " .. money(l.cents) .. " [" .. trim(l.payee) .. "]")
end
