-- Bank reconciliation with the statement matched by amount alone: the
-- key-value store keeps under each amount in cents the list of the book
-- entries booked with it (read with st_get, grown with list_push and put
-- back with st_set), and each statement line reads the list of its amount
-- and looks through it for the nearest unused entry booked on or up to five
-- days before the line's date whose reference its memo contains. Dates are texts
-- ("2026-03-14") split into their parts. The result of each line is a
-- variant; the report is a table per month written with the text built-ins.
local store = {}
local LENGTHS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}
local PAYEES = {"Acme Ltd", "Northwind", "Globex", "Initech", "Umbrella", "Hooli", "Stark Supplies", "Wayne Freight"}

local function nxt(s) return (s * 16807) % 2147483647 end
local function two(n) if n < 10 then return "0" .. n end return tostring(n) end

local function date_of(day)
  local m, rest = 0, day
  while rest >= LENGTHS[m + 1] do rest = rest - LENGTHS[m + 1]; m = m + 1 end
  return string.format("2026-%s-%s", two(m + 1), two(rest + 1))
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

local function ordinal(date)
  local p = split(date, "-")
  local month = tonumber(p[2])
  local total = tonumber(p[3]) - 1
  for k = 1, month - 1 do total = total + LENGTHS[k] end
  return total
end

local function build(n, seed)
  local books, stmts = {}, {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    local cents = 100 + seed % 20000
    seed = nxt(seed)
    local ref = "PO" .. (5000000 + seed % 4000000)
    local day = math.floor(i * 365 / n)
    local payee = PAYEES[seed % 8 + 1]
    books[#books + 1] = {date = date_of(day), cents = cents, ref = ref, payee = payee}
    seed = nxt(seed)
    local r = seed % 40
    if r ~= 0 then
      local lag
      if r < 30 then lag = seed % 3 else lag = 3 + seed % 4 end
      local memo
      if r % 5 == 0 then memo = string.upper(payee) .. " " .. ref else memo = "TRF " .. ref .. " " .. payee end
      stmts[#stmts + 1] = {date = date_of(math.min(364, day + lag)), cents = cents, memo = memo}
    end
  end
  return books, stmts
end

local function match_line(s, books, used)
  local l = store["amt" .. s.cents]
  local day = ordinal(s.date)
  local best, best_gap = -1, 99
  local n = l and #l or 0
  for k = 1, n do
    local id = l[k]
    if not used[id + 1] then
      local b = books[id + 1]
      local gap = day - ordinal(b.date)
      if gap >= 0 and gap <= 5 and gap < best_gap and string.find(s.memo, b.ref, 1, true) then
        best = id; best_gap = gap
      end
    end
  end
  if best < 0 then return "Missing" end
  if best_gap == 0 then return "Exact", best end
  return "Near", best, best_gap
end

local function pad_left(t, w) return string.rep(" ", w - #t) .. t end
local function month_of(date) return tonumber(split(date, "-")[2]) - 1 end

local books, stmts = build(150000, 2026)
for i = 0, #books - 1 do
  local k = "amt" .. books[i + 1].cents
  local l = store[k]; if not l then l = {}; store[k] = l end
  l[#l + 1] = i
end
local used = {}
for i = 1, #books do used[i] = false end
local exact, near, missing, open = {}, {}, {}, {}
for m = 1, 12 do exact[m] = 0; near[m] = 0; missing[m] = 0; open[m] = 0 end
local gaps = 0
local unmatched = {}
for _, s in ipairs(stmts) do
  local tag, id, gap = match_line(s, books, used)
  local m = month_of(s.date) + 1
  if tag == "Exact" then used[id + 1] = true; exact[m] = exact[m] + 1
  elseif tag == "Near" then used[id + 1] = true; near[m] = near[m] + 1; gaps = gaps + gap
  else missing[m] = missing[m] + 1; unmatched[#unmatched + 1] = s end
end
print("entries " .. #books .. ", statement lines " .. #stmts)
print(table.concat({"month", "exact", "near", "missing", "open"}, " | "))
local open_cents = 0
for i = 1, #books do
  if not used[i] then
    local m = month_of(books[i].date) + 1
    open[m] = open[m] + 1
    open_cents = open_cents + books[i].cents
  end
end
for m = 1, 12 do
  local cells = {pad_left(two(m), 5), pad_left(tostring(exact[m]), 5), pad_left(tostring(near[m]), 4), pad_left(tostring(missing[m]), 7), pad_left(tostring(open[m]), 4)}
  print(table.concat(cells, " | "))
end
print(string.rep("-", 38))
local late_months = 0
for m = 1, 12 do if near[m] > 0 then late_months = late_months + 1 end end
print("months with late lines " .. late_months .. ", total lag " .. gaps .. " days")
print("open book entries worth " .. string.format("%.2f", open_cents / 100))
for k = 1, math.min(6, #unmatched) do
  local s = unmatched[k]
  print("  unmatched " .. s.date .. " " .. pad_left(string.format("%.2f", s.cents / 100), 10) .. "  " .. s.memo)
end
