-- A bank reconciliation read from two exports of comma-separated text: the
-- books ("2026-03-14,125.50,Acme Ltd,INV-100017") and the bank's statement
-- ("14/03/2026,125.50,ACME LTD  ,CARD"). Each line is split into its fields
-- and read into a tagged table (a payment, or a fee of the bank); amounts
-- are turned into cents and dates into day numbers. The statement's
-- payments are filed in a store table under a key of amount and day; used
-- lines are marked in the store as well. A book entry tries its day and the
-- five after it, then any of those lines of the same amount, the payee
-- compared once lower-cased and trimmed. Totals per month are kept in a
-- list of records.
local store = {}
local EMPTY = {}
local function st_lpush(k, v)
  local l = store[k]
  if l == nil then l = {}; store[k] = l end
  l[#l + 1] = v
end

local CUM = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365}
local WHO = {"Acme Ltd", "Northwind Traders", "Globex", "Initech", "Umbrella Corp", "Hooli", "Stark Supplies", "Wayne Freight", "Soylent", "Vandelay Imports", "Tyrell", "Cyberdyne", "Gringotts", "Monarch Paper", "Pied Piper", "Dunder Mifflin", "Bluth Company", "Oceanic Air", "Wonka Industries", "Sterling Cooper"}
local KINDS = {"CARD", "SEPA", "POS", "TRANSFER"}

local function lcg(s) return (s * 16807) % 2147483647 end
local function two(n) if n < 10 then return "0" .. n end return tostring(n) end

local function month_at(day)
  local m = 0
  while CUM[m + 2] <= day do m = m + 1 end
  return m
end

local function iso(day)
  local m = month_at(day)
  return "2026-" .. two(m + 1) .. "-" .. two(day - CUM[m + 1] + 1)
end

local function euro(day)
  local m = month_at(day)
  return two(day - CUM[m + 1] + 1) .. "/" .. two(m + 1) .. "/2026"
end

local function amount_text(cents) return math.floor(cents / 100) .. "." .. two(cents % 100) end
local function cents_of(t) return math.floor(tonumber(t) * 100 + 0.5) end

local function split(s, sep)
  local out, start = {}, 1
  while true do
    local a = string.find(s, sep, start, true)
    if not a then out[#out + 1] = string.sub(s, start); return out end
    out[#out + 1] = string.sub(s, start, a - 1)
    start = a + #sep
  end
end

local function iso_day(t)
  local p = split(t, "-")
  return CUM[tonumber(p[2])] + tonumber(p[3]) - 1
end

local function euro_day(t)
  local p = split(t, "/")
  return CUM[tonumber(p[2])] + tonumber(p[1]) - 1
end

local function trim(t) return (string.match(t, "^%s*(.-)%s*$")) end

local function books_text(n, seed)
  local rows = {}
  for i = 0, n - 1 do
    seed = lcg(seed)
    local cents
    if seed % 6 == 0 then cents = 1000 * (1 + seed % 40) else cents = 250 + seed % 180000 end
    seed = lcg(seed)
    rows[#rows + 1] = iso(math.floor(i * 365 / n)) .. "," .. amount_text(cents) .. "," .. WHO[seed % 20 + 1] .. ",INV-" .. (100000 + i)
  end
  return table.concat(rows, "\n"), seed
end

local function bank_text(books, seed)
  local rows = {}
  for i = 0, #books - 1 do
    local f = split(books[i + 1], ",")
    seed = lcg(seed)
    local r = seed % 100
    local day = iso_day(f[1])
    if r >= 5 then
      local lag
      if r < 50 then lag = 0 elseif r < 88 then lag = 1 + seed % 3 else lag = 4 + seed % 4 end
      local cents = cents_of(f[2])
      if r < 8 then cents = cents + 1 + seed % 90 end
      seed = lcg(seed)
      local payee = f[3]
      if seed % 2 == 0 then payee = string.upper(payee) end
      if seed % 3 == 0 then payee = payee .. "  " end
      rows[#rows + 1] = euro(math.min(364, day + lag)) .. "," .. amount_text(cents) .. "," .. payee .. "," .. KINDS[seed % 4 + 1]
    end
    if i % 800 == 400 then
      seed = lcg(seed)
      rows[#rows + 1] = euro(day) .. "," .. amount_text(200 + seed % 1500) .. ",BANK,FEE"
    end
  end
  return table.concat(rows, "\n")
end

local function read_line(t)
  local f = split(t, ",")
  if f[4] == "FEE" then return {fee = true, day = euro_day(f[1]), cents = cents_of(f[2])} end
  return {fee = false, day = euro_day(f[1]), cents = cents_of(f[2]), payee = string.lower(trim(f[3]))}
end

local function key_of(cents, day) return cents .. ":" .. day end

local used = {}

local function open_at(key, payee, items)
  for _, ln in ipairs(store[key] or EMPTY) do
    local it = items[ln + 1]
    if not used[ln] and not it.fee and it.payee == payee then return ln end
  end
  return -1
end

local function any_open(key)
  for _, ln in ipairs(store[key] or EMPTY) do
    if not used[ln] then return ln end
  end
  return -1
end

local function match_entry(day, cents, payee, items)
  for off = 0, 5 do
    local ln = open_at(key_of(cents, day + off), payee, items)
    if ln >= 0 then return ln, off end
  end
  for off = 0, 5 do
    local ln = any_open(key_of(cents, day + off))
    if ln >= 0 then return ln, off end
  end
  return -1, 0
end

local text, seed = books_text(180000, 424242)
local book_lines = split(text, "\n")
local items = {}
for _, t in ipairs(split(bank_text(book_lines, seed), "\n")) do items[#items + 1] = read_line(t) end
for n = 0, #items - 1 do
  local it = items[n + 1]
  if not it.fee then st_lpush(key_of(it.cents, it.day), n) end
end
local totals = {}
for m = 0, 11 do totals[m + 1] = {month = m, booked = 0, matched = 0, late = 0, open = 0, open_cents = 0} end
local lag_days = 0
for i = 1, #book_lines do
  local f = split(book_lines[i], ",")
  local day = iso_day(f[1])
  local cents = cents_of(f[2])
  local ln, lag = match_entry(day, cents, string.lower(trim(f[3])), items)
  if ln >= 0 then used[ln] = true end
  lag_days = lag_days + lag
  local t = totals[month_at(day) + 1]
  t.booked = t.booked + 1
  if ln >= 0 then
    t.matched = t.matched + 1
    if lag > 0 then t.late = t.late + 1 end
  else
    t.open = t.open + 1
    t.open_cents = t.open_cents + cents
  end
end
print("book lines " .. #book_lines .. ", bank lines " .. #items)
for _, t in ipairs(totals) do
  print((CUM[t.month + 1] + 1) .. "-" .. CUM[t.month + 2] .. ": booked " .. t.booked .. ", matched " .. t.matched .. " (" .. t.late .. " late), open " .. t.open .. " for " .. string.format("%.2f", t.open_cents / 100))
end
local fees, fee_cents = 0, 0
for _, it in ipairs(items) do if it.fee then fees = fees + 1; fee_cents = fee_cents + it.cents end end
local strays = 0
for ln = 0, #items - 1 do if not used[ln] then strays = strays + 1 end end
print("days of lag " .. lag_days .. ", bank fees " .. fees .. " for " .. string.format("%.2f", fee_cents / 100))
print("bank lines not in the books " .. (strays - fees))
