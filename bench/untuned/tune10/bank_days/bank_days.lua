-- A year of book entries reconciled against the bank's statement. The
-- statement comes as text dates ("2026-03-14"), amounts in cents and the
-- payee as the bank wrote it (upper case, a card or transfer prefix, blanks
-- around it). Its lines are filed in a store table under a text key of
-- amount and day, holding the list of their line numbers; each book entry
-- looks for its amount on its own day and up to five days later, and among
-- those lines takes the first one still open whose payee names the entry's.
-- Entries left over are tried again by payee and day alone, which finds the
-- lines whose amount was mistyped. Matched lines are marked in a list of
-- booleans; fees and lines nobody booked are reported at the end.
local store = {}
local MONTHS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}
local STARTS = {}
do
  local total = 0
  for m = 1, 12 do STARTS[m] = total; total = total + MONTHS[m] end
end
local PAYEES = {"Acme Ltd", "Northwind", "Globex", "Initech", "Umbrella Corp", "Hooli", "Stark Supplies", "Wayne Freight", "Soylent", "Vandelay Imports", "Tyrell", "Cyberdyne", "Gringotts", "Monarch Paper", "Pied Piper", "Dunder Mifflin"}
local PREFIXES = {"", "POS ", "SEPA ", "CARD "}
local ROUND = {999, 1500, 2500, 4999, 5000, 9900, 12000, 19999, 25000, 39900}

local function nxt(s) return (s * 16807) % 2147483647 end
local function two(n) if n < 10 then return "0" .. n end return tostring(n) end

local function month_of(day)
  local m = 0
  while m < 11 and STARTS[m + 2] <= day do m = m + 1 end
  return m
end

local function date_text(day)
  local m = month_of(day)
  return string.format("2026-%s-%s", two(m + 1), two(day - STARTS[m + 1] + 1))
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
  return STARTS[tonumber(parts[2])] + tonumber(parts[3]) - 1
end

local function trim(t) return (string.match(t, "^%s*(.-)%s*$")) end
local function strip_prefix(t, p)
  if string.sub(t, 1, #p) == p then return string.sub(t, #p + 1) end
  return t
end
local function starts_with(t, p) return string.sub(t, 1, #p) == p end

local function plain_payee(text)
  local t = string.lower(trim(text))
  t = strip_prefix(t, "pos ")
  t = strip_prefix(t, "sepa ")
  return strip_prefix(t, "card ")
end

local function build_books(n, seed)
  local books = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    local cents
    if seed % 5 == 0 then cents = ROUND[seed % 10 + 1] else cents = 199 + seed % 150000 end
    seed = nxt(seed)
    local payee = PAYEES[seed % 16 + 1]
    books[#books + 1] = {day = math.floor(i * 365 / n), cents = cents, payee = payee, ref = "R" .. (100000 + i)}
  end
  return books, seed
end

local function bank_text(payee, seed)
  local name = payee
  if seed % 3 == 0 then name = string.upper(payee) end
  name = PREFIXES[seed % 4 + 1] .. name
  if seed % 7 == 0 then return " " .. name .. "  " end
  return name
end

local function build_statement(books, seed)
  local lines = {}
  for i = 0, #books - 1 do
    local e = books[i + 1]
    seed = nxt(seed)
    local r = seed % 100
    if r >= 4 then
      local lag
      if r < 70 then lag = 0 elseif r < 90 then lag = 1 + seed % 3 elseif r < 98 then lag = 4 + seed % 2 else lag = 6 + seed % 3 end
      local cents = e.cents
      if r < 7 then cents = e.cents + 100 * (1 + seed % 9) end
      seed = nxt(seed)
      lines[#lines + 1] = {date = date_text(math.min(364, e.day + lag)), cents = cents, payee = bank_text(e.payee, seed)}
    end
    if i % 900 == 899 then
      seed = nxt(seed)
      lines[#lines + 1] = {date = date_text(e.day), cents = 250 + seed % 1000, payee = "BANK FEE " .. i}
    end
  end
  return lines
end

local function amount_key(cents, day) return cents .. "@" .. day end
local function payee_key(payee, day) return payee .. "|" .. day end

local function lpush(key, v)
  local l = store[key]
  if not l then l = {}; store[key] = l end
  l[#l + 1] = v
end

local function names(line, payee)
  return string.find(plain_payee(line.payee), string.lower(payee), 1, true) ~= nil
end

local function open_line(key, lines, taken, payee)
  local cands = store[key] or {}
  for k = 1, #cands do
    local ln = cands[k]
    if not taken[ln + 1] then
      if names(lines[ln + 1], payee) then return ln end
    end
  end
  return -1
end

local function by_amount(e, lines, taken)
  for off = 0, 5 do
    local ln = open_line(amount_key(e.cents, e.day + off), lines, taken, e.payee)
    if ln >= 0 then
      if off == 0 then return {tag = "OnDay", ln = ln} end
      return {tag = "Late", ln = ln, d = off}
    end
  end
  return {tag = "Open"}
end

local function by_payee(e, lines, taken)
  for off = 0, 5 do
    local cands = store[payee_key(string.lower(e.payee), e.day + off)] or {}
    for k = 1, #cands do
      local ln = cands[k]
      local d = lines[ln + 1].cents - e.cents
      if not taken[ln + 1] and d >= -900 and d <= 900 then return {tag = "Retyped", ln = ln, d = d} end
    end
  end
  return {tag = "Open"}
end

local function line_of(o) if o.ln then return o.ln end return -1 end
local function pad(t, w) return string.rep(" ", w - #t) .. t end
local function money(c) return string.format("%.2f", c / 100) end

local books, seed = build_books(240000, 20260101)
local lines = build_statement(books, seed)
for ln = 0, #lines - 1 do
  local l = lines[ln + 1]
  if not starts_with(l.payee, "BANK FEE") then
    local day = day_of(l.date)
    lpush(amount_key(l.cents, day), ln)
    lpush(payee_key(plain_payee(l.payee), day), ln)
  end
end
local taken = {}
for i = 1, #lines do taken[i] = false end
local outcomes = {}
for i = 1, #books do
  local o = by_amount(books[i], lines, taken)
  local at = line_of(o)
  if at >= 0 then taken[at + 1] = true end
  outcomes[i] = o
end
for i = 1, #books do
  if outcomes[i].tag == "Open" then
    local o = by_payee(books[i], lines, taken)
    local at = line_of(o)
    if at >= 0 then
      taken[at + 1] = true
      outcomes[i] = o
    end
  end
end
local on_day, late, open = {}, {}, {}
for m = 1, 12 do on_day[m] = 0; late[m] = 0; open[m] = 0 end
local lag_days, retyped, retyped_cents, open_cents, open_count = 0, 0, 0, 0, 0
for i = 1, #books do
  local e = books[i]
  local m = month_of(day_of(date_text(e.day))) + 1
  local o = outcomes[i]
  if o.tag == "OnDay" then on_day[m] = on_day[m] + 1 end
  if o.tag == "Late" then late[m] = late[m] + 1; lag_days = lag_days + o.d end
  if o.tag == "Retyped" then retyped = retyped + 1; retyped_cents = retyped_cents + o.d end
  if o.tag == "Open" then
    open[m] = open[m] + 1
    open_cents = open_cents + e.cents
    open_count = open_count + 1
  end
end
local fees, fee_cents, strays = 0, 0, {}
for ln = 0, #lines - 1 do
  local l = lines[ln + 1]
  if starts_with(l.payee, "BANK FEE") then
    fees = fees + 1
    fee_cents = fee_cents + l.cents
  elseif not taken[ln + 1] then
    strays[#strays + 1] = ln
  end
end
print("book entries " .. #books .. ", statement lines " .. #lines)
print(table.concat({"month", "on day", "late", "open"}, " | "))
for m = 1, 12 do
  print(table.concat({pad(two(m), 5), pad(tostring(on_day[m]), 6), pad(tostring(late[m]), 4), pad(tostring(open[m]), 4)}, " | "))
end
local most = 0
for m = 1, 12 do if late[m] > most then most = late[m] end end
print("late lines " .. most .. " at most in a month, " .. lag_days .. " days of lag in all")
print("retyped amounts " .. retyped .. ", off by " .. money(retyped_cents))
print("open book entries " .. open_count .. " worth " .. money(open_cents))
print("fees " .. fees .. " worth " .. money(fee_cents))
print("statement lines nobody booked " .. #strays)
for k = 1, math.min(5, #strays) do
  local l = lines[strays[k] + 1]
  print("  " .. l.date .. " " .. pad(money(l.cents), 10) .. " [" .. trim(l.payee) .. "]")
end
