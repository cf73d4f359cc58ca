-- A bank reconciliation matched on amount first. The statement's lines are
-- filed in a store table under their amount alone, each key holding the
-- list of its line numbers. A book entry reads the lines of its amount and
-- keeps those posted on its day or up to five days later, the dates
-- compared by reading both texts ("2026-03-14") into day numbers; among
-- them a line whose payee agrees (lower-cased and trimmed) wins, then the
-- nearest. The outcome of each entry is a tagged table; the month table is
-- made by filtering the outcomes.
local store = {}
local EMPTY = {}
local function st_lpush(k, v)
  local l = store[k]
  if l == nil then l = {}; store[k] = l end
  l[#l + 1] = v
end

local LENGTHS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}
local BEFORE = {}
do
  local sum = 0
  for m = 1, 12 do BEFORE[m] = sum; sum = sum + LENGTHS[m] end
end
local NAMES = {"Acme Ltd", "Northwind Traders", "Globex", "Initech", "Umbrella Corp", "Hooli", "Stark Supplies", "Wayne Freight", "Soylent", "Vandelay Imports", "Tyrell", "Cyberdyne", "Gringotts", "Monarch Paper", "Pied Piper", "Dunder Mifflin"}
local ROUND = {1000, 2000, 2500, 5000, 7500, 9900, 10000, 12000, 15000, 20000, 25000, 30000, 40000, 50000, 75000, 100000}

local function step(s) return (s * 69621) % 2147483647 end
local function two(n) if n < 10 then return "0" .. n end return tostring(n) end

local function text_date(day)
  local m = 11
  while BEFORE[m + 1] > day do m = m - 1 end
  return "2026-" .. two(m + 1) .. "-" .. two(day - BEFORE[m + 1] + 1)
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

local function day_number(date)
  local p = split(date, "-")
  return BEFORE[tonumber(p[2])] + tonumber(p[3]) - 1
end

local function books_of(n, seed)
  local out = {}
  for i = 0, n - 1 do
    seed = step(seed)
    local cents
    if seed % 50 == 0 then cents = ROUND[seed % 16 + 1] else cents = 500 + seed % 300000 end
    seed = step(seed)
    out[#out + 1] = {date = text_date(math.floor(i * 365 / n)), cents = cents, payee = NAMES[seed % 16 + 1]}
  end
  return out, seed
end

local function as_bank_writes(name, seed)
  local n = name
  if seed % 2 == 0 then n = string.upper(name) end
  if seed % 3 == 0 then return n .. "   " end
  if seed % 7 == 0 then return " " .. n end
  return n
end

local function ends_with(t, s) return #t >= #s and string.sub(t, -#s) == s end

local function postings_of(books, seed)
  local out = {}
  for i = 0, #books - 1 do
    local b = books[i + 1]
    seed = step(seed)
    local r = seed % 100
    if r >= 5 then
      local late
      if r < 55 then late = 0 elseif r < 80 then late = 1 elseif r < 95 then late = 2 + seed % 4 else late = 6 + seed % 5 end
      local cents = b.cents
      if r < 9 then cents = b.cents + 100 * (1 + seed % 5) end
      seed = step(seed)
      local payee = b.payee
      if seed % 40 == 0 then payee = NAMES[math.floor(seed / 40) % 16 + 1] end
      out[#out + 1] = {date = text_date(math.min(364, day_number(b.date) + late)), cents = cents, payee = as_bank_writes(payee, seed)}
    end
    if i % 500 == 250 then
      seed = step(seed)
      out[#out + 1] = {date = b.date, cents = 100 + seed % 2000, payee = "ACCOUNT FEE"}
    end
  end
  return out
end

local function trim(t) return (string.match(t, "^%s*(.-)%s*$")) end
local function same_payee(a, b) return string.lower(trim(a)) == string.lower(trim(b)) end

local function best_posting(b, postings, used)
  local cands = store[tostring(b.cents)] or EMPTY
  local day = day_number(b.date)
  local best, best_gap, best_same = -1, 99, false
  for k = 1, #cands do
    local ln = cands[k]
    if not used[ln + 1] then
      local p = postings[ln + 1]
      local gap = day_number(p.date) - day
      if gap >= 0 and gap <= 5 then
        local same = same_payee(p.payee, b.payee)
        if (same and not best_same) or (same == best_same and gap < best_gap) then
          best, best_gap, best_same = ln, gap, same
        end
      end
    end
  end
  if best < 0 then return {tag = 3} end
  if not best_same then return {tag = 2, ln = best, gap = best_gap} end
  if best_gap == 0 then return {tag = 0, ln = best} end
  return {tag = 1, ln = best, gap = best_gap}
end

local function cash(c) return string.format("%.2f", c / 100) end
local function right(t, w) return string.rep(" ", w - #t) .. t end

local function filter(xs, f)
  local out = {}
  for _, x in ipairs(xs) do if f(x) then out[#out + 1] = x end end
  return out
end

local function row_of(results, m)
  local mine = filter(results, function(r) return r.month == m end)
  local open = filter(mine, function(r) return r.outcome.tag == 3 end)
  local open_cents = 0
  for _, r in ipairs(open) do open_cents = open_cents + r.cents end
  return {month = m,
    paired = #filter(mine, function(r) return r.outcome.tag == 0 end),
    late = #filter(mine, function(r) return r.outcome.tag == 1 end),
    other = #filter(mine, function(r) return r.outcome.tag == 2 end),
    open = #open, open_cents = open_cents}
end

local books, seed = books_of(200000, 7031)
local postings = postings_of(books, seed)
for ln = 0, #postings - 1 do
  if not ends_with(postings[ln + 1].payee, "FEE") then st_lpush(tostring(postings[ln + 1].cents), ln) end
end
local used = {}
for i = 1, #postings do used[i] = false end
local results = {}
local gaps = 0
for i = 1, #books do
  local b = books[i]
  local o = best_posting(b, postings, used)
  if o.tag ~= 3 then used[o.ln + 1] = true end
  gaps = gaps + (o.gap or 0)
  results[#results + 1] = {month = tonumber(split(b.date, "-")[2]) - 1, cents = b.cents, outcome = o}
end
local rows = {}
for m = 0, 11 do rows[#rows + 1] = row_of(results, m) end
print("entries " .. #books .. ", postings " .. #postings)
print(table.concat({"month", "paired", "late", "other", "open", "open amount"}, " | "))
for _, r in ipairs(rows) do
  print(table.concat({right(two(r.month + 1), 5), right(tostring(r.paired), 6), right(tostring(r.late), 4), right(tostring(r.other), 5), right(tostring(r.open), 4), right(cash(r.open_cents), 11)}, " | "))
end
local fees = filter(postings, function(p) return ends_with(p.payee, "FEE") end)
local stray = {}
for ln = 0, #postings - 1 do
  if not used[ln + 1] and not ends_with(postings[ln + 1].payee, "FEE") then stray[#stray + 1] = ln end
end
print("days late in all " .. gaps)
print("fees " .. #fees .. ", postings nobody booked " .. #stray)
for k = 1, math.min(4, #stray) do
  local p = postings[stray[k] + 1]
  print("  " .. p.date .. " " .. cash(p.cents) .. " " .. trim(p.payee))
end
