-- A year of book entries reconciled against the bank statement. Entries and
-- statement lines are records in lists with their dates as texts
-- ("2026-03-14") and amounts in cents. Every book entry is filed in the
-- key-value store under a text made of its date and amount, with the list
-- of entries that share it; each statement line tries its own date and the
-- two days before, and takes the first unused entry whose reference agrees.
-- Lines left over are looked up by reference alone, which finds the entries
-- booked with another amount; the rest are unmatched on either side.
local store = {}
local function st_lpush(k, v) local l = store[k]; if l == nil then l = {}; store[k] = l end l[#l + 1] = v end
local function st_llen(k) local l = store[k]; if l == nil then return 0 end return #l end
local function st_lget(k, i) return store[k][i + 1] end
local function st_set(k, v) store[k] = v end
local function st_get(k, d) local v = store[k]; if v == nil then return d end return v end

local MONTHS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}

local function nxt(s) return (s * 16807) % 2147483647 end

local function pad2(n)
  if n < 10 then return "0" .. n end
  return tostring(n)
end

local function date_text(day)
  local m, d = 0, day
  while d >= MONTHS[m + 1] do
    d = d - MONTHS[m + 1]
    m = m + 1
  end
  return "2026-" .. pad2(m + 1) .. "-" .. pad2(d + 1)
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
  local m = tonumber(parts[2]) - 1
  local day = tonumber(parts[3]) - 1
  for k = 0, m - 1 do day = day + MONTHS[k + 1] end
  return day
end

local function money(cents) return string.format("%.2f", cents / 100) end

local function make_books(n, seed)
  local books = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    local cents = 100 + seed % 60000
    seed = nxt(seed)
    local ref = "INV-" .. (100000 + seed % 900000)
    local day = math.floor(i * 365 / n)
    books[#books + 1] = {id = i, date = date_text(day), cents = cents, ref = ref}
  end
  return books
end

local function make_statement(books, seed)
  local lines = {}
  for i = 0, #books - 1 do
    local b = books[i + 1]
    seed = nxt(seed)
    local r = seed % 100
    seed = nxt(seed)
    local day = math.min(364, day_of(b.date) + seed % 3)
    if r >= 3 then
      local cents = b.cents
      if r < 6 then cents = b.cents + 1 + seed % 90 end
      local memo
      if seed % 4 == 0 then memo = "  ref " .. string.lower(b.ref) else memo = "REF " .. b.ref end
      lines[#lines + 1] = {id = #lines, date = date_text(day), cents = cents, memo = memo}
    end
    if i % 250 == 0 then
      local memo = (seed % 2 == 0) and "BANK FEE" or "INTEREST"
      lines[#lines + 1] = {id = #lines, date = date_text(day), cents = 50 + seed % 900, memo = memo}
    end
  end
  return lines
end

local function trim(s) return (string.gsub(s, "^%s*(.-)%s*$", "%1")) end

local function clean_ref(memo)
  local t = string.upper(trim(memo))
  if string.sub(t, 1, 4) == "REF " then return string.sub(t, 5) end
  return t
end

local function file_books(books)
  for _, b in ipairs(books) do
    st_lpush(b.date .. "|" .. b.cents, b.id)
    st_set("ref:" .. b.ref, b.id)
  end
  return #books
end

local function take(key, ref, books, used)
  local n = st_llen(key)
  for k = 0, n - 1 do
    local id = st_lget(key, k)
    if not used[id + 1] and books[id + 1].ref == ref then return id end
  end
  return -1
end

local function reconcile(books, lines)
  local used = {}
  for i = 1, #books do used[i] = false end
  local pairs_, left = {}, {}
  for _, s in ipairs(lines) do
    local ref = clean_ref(s.memo)
    local day = day_of(s.date)
    local found, back = -1, 0
    while found < 0 and back < 3 and day - back >= 0 do
      found = take(date_text(day - back) .. "|" .. s.cents, ref, books, used)
      back = back + 1
    end
    if found >= 0 then
      used[found + 1] = true
      pairs_[#pairs_ + 1] = {found, s.id}
    else
      left[#left + 1] = s
    end
  end
  local diffs, bank_only = {}, {}
  for _, s in ipairs(left) do
    local id = st_get("ref:" .. clean_ref(s.memo), -1)
    if id >= 0 and not used[id + 1] then
      used[id + 1] = true
      diffs[#diffs + 1] = {id, s.id, s.cents - books[id + 1].cents}
    else
      bank_only[#bank_only + 1] = s
    end
  end
  local book_only = {}
  for _, b in ipairs(books) do if not used[b.id + 1] then book_only[#book_only + 1] = b end end
  return pairs_, diffs, bank_only, book_only
end

local function total_of(items)
  local t = 0
  for _, x in ipairs(items) do t = t + x.cents end
  return t
end

local books = make_books(160000, 4242)
local lines = make_statement(books, 777)
print("book entries: " .. #books .. ", total " .. money(total_of(books)))
print("statement lines: " .. #lines .. ", total " .. money(total_of(lines)))
file_books(books)
local pairs_, diffs, bank_only, book_only = reconcile(books, lines)
print("matched: " .. #pairs_)
local late = 0
for _, p in ipairs(pairs_) do if lines[p[2] + 1].date ~= books[p[1] + 1].date then late = late + 1 end end
print("matched on a later day: " .. late)
local dsum = 0
for _, d in ipairs(diffs) do dsum = dsum + d[3] end
print("amount differences: " .. #diffs .. ", net " .. money(dsum))
for k = 1, math.min(5, #diffs) do
  local d = diffs[k]
  local b = books[d[1] + 1]
  print("  " .. b.ref .. " booked " .. money(b.cents) .. " bank " .. money(lines[d[2] + 1].cents) .. " diff " .. money(d[3]))
end
print("unmatched book entries: " .. #book_only .. ", total " .. money(total_of(book_only)))
for k = 1, math.min(5, #book_only) do
  local b = book_only[k]
  print("  " .. b.date .. " " .. b.ref .. " " .. money(b.cents))
end
print("unmatched statement lines: " .. #bank_only .. ", total " .. money(total_of(bank_only)))
local fees = {}
for _, s in ipairs(bank_only) do if s.memo == "BANK FEE" then fees[#fees + 1] = s end end
print("  of them bank fees: " .. #fees .. ", total " .. money(total_of(fees)))
for k = 1, math.min(5, #bank_only) do
  local s = bank_only[k]
  print("  " .. s.date .. " " .. s.memo .. " " .. money(s.cents))
end
local book_total = total_of(books)
local bank_total = total_of(lines)
print("balance difference: " .. money(bank_total - book_total))
print("explained: " .. money(dsum + total_of(bank_only) - total_of(book_only)))
