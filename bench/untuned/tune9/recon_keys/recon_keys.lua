-- A bank reconciliation kept in the key-value store. Each book entry's
-- fields are stored under keys made with format from its number
-- ("book:17:amount"), and the entry is filed under a key of its amount and
-- date ("amt:12550:2026-03-14") with a count of entries under the same key.
-- Statement lines are parsed from text lines ("2026-03-16;125.50;REF
-- INV-5531"); each one tries its own date and the three days before, and a
-- matched entry's filing is taken out of the store. Per month the counts of
-- matched and unmatched items are added up in the store as well.
local store = {}
local function st_set(k, v) store[k] = v end
local function st_get(k, d) local v = store[k]; if v == nil then return d end return v end
local function st_has(k) if store[k] ~= nil then return 1 end return 0 end
local function st_add(k, a) local v = (store[k] or 0) + a; store[k] = v; return v end
local function st_del(k) store[k] = nil end

local DAYS_IN = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}
local function nxt(s) return (s * 16807) % 2147483647 end

local function date_for(day)
  local m, d = 0, day
  while d >= DAYS_IN[m + 1] do d = d - DAYS_IN[m + 1]; m = m + 1 end
  local mm = (m < 9) and ("0" .. (m + 1)) or tostring(m + 1)
  local dd = (d < 9) and ("0" .. (d + 1)) or tostring(d + 1)
  return string.format("2026-%s-%s", mm, dd)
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
  local parts = split(date, "-")
  local m = tonumber(parts[2])
  local d = tonumber(parts[3]) - 1
  for k = 0, m - 2 do d = d + DAYS_IN[k + 1] end
  return d
end

local function cents_of(text)
  local parts = split(text, ".")
  return tonumber(parts[1]) * 100 + tonumber(parts[2])
end

local function amount_text(cents) return string.format("%.2f", cents / 100) end

local function book_entries(n, seed)
  for i = 0, n - 1 do
    seed = nxt(seed)
    local cents = 1000 + seed % 200000
    seed = nxt(seed)
    local date = date_for(math.floor(i * 365 / n))
    st_set(string.format("book:%d:amount", i), cents)
    st_set(string.format("book:%d:date", i), date)
    st_set(string.format("book:%d:ref", i), "INV-" .. (seed % 1000000))
    local key = string.format("amt:%d:%s", cents, date)
    local c = st_add(key .. ":n", 1)
    st_set(key .. ":" .. (c - 1), i)
  end
  return n
end

local function statement_text(n, seed)
  local rows = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    local r = seed % 100
    if r >= 4 then
      local day = math.min(364, day_number(st_get(string.format("book:%d:date", i), "")) + seed % 4)
      local cents = st_get(string.format("book:%d:amount", i), 0)
      if r < 7 then cents = cents + 5 end
      rows[#rows + 1] = table.concat({date_for(day), amount_text(cents), "REF " .. st_get(string.format("book:%d:ref", i), "")}, ";")
    end
    if r == 99 then
      rows[#rows + 1] = table.concat({date_for(math.floor(i * 365 / n)), amount_text(100 + seed % 2000), "SERVICE CHARGE"}, ";")
    end
  end
  return rows
end

local function find_entry(cents, day, ref)
  for back = 0, 3 do
    if day - back >= 0 then
      local key = string.format("amt:%d:%s", cents, date_for(day - back))
      local count = st_get(key .. ":n", 0)
      for k = 0, count - 1 do
        local slot = key .. ":" .. k
        if st_has(slot) == 1 then
          local id = st_get(slot, -1)
          if st_get(string.format("book:%d:ref", id), "") == ref then
            st_del(slot)
            return "Matched", slot, id
          end
        end
      end
    end
  end
  return "Unmatched", ref
end

local function strip_prefix(t, p)
  if string.sub(t, 1, #p) == p then return string.sub(t, #p + 1) end
  return t
end

local function reconcile(rows)
  local left = {}
  for i = 1, #rows do
    local f = split(rows[i], ";")
    local month = string.sub(f[1], 6, 7)
    local ref = strip_prefix(f[3], "REF ")
    local out = find_entry(cents_of(f[2]), day_number(f[1]), ref)
    local tag = (out == "Matched") and "matched" or "open"
    st_add("month:" .. month .. ":" .. tag, 1)
    if tag == "open" then left[#left + 1] = rows[i] end
  end
  return left
end

local n = 100000
book_entries(n, 31337)
local rows = statement_text(n, 4711)
print("book entries " .. n .. ", statement lines " .. #rows)
local left = reconcile(rows)
local open_books, open_cents = 0, 0
for i = 0, n - 1 do
  local key = string.format("amt:%d:%s", st_get(string.format("book:%d:amount", i), 0), st_get(string.format("book:%d:date", i), ""))
  local count = st_get(key .. ":n", 0)
  local still = false
  for k = 0, count - 1 do
    if st_get(key .. ":" .. k, -1) == i then still = true end
  end
  if still then
    open_books = open_books + 1
    open_cents = open_cents + st_get(string.format("book:%d:amount", i), 0)
  end
end
for m = 1, 12 do
  local mm = (m < 10) and ("0" .. m) or tostring(m)
  print(mm .. " matched " .. st_get("month:" .. mm .. ":matched", 0) .. " open " .. st_get("month:" .. mm .. ":open", 0))
end
print("open statement lines " .. #left)
for k = 0, 3 do print("  " .. left[k * 50 + 1]) end
print("open book entries " .. open_books .. " worth " .. amount_text(open_cents))
