-- A bank reconciliation by a sorted walk. Book entries and statement lines
-- are lists [day, cents, reference] with the day of the year as a number;
-- both sides are sorted by amount and then day with a merge sort of their
-- own, and two indices walk them together: equal amounts whose bank day is
-- at most three days after the book day pair up. What is left over on both
-- sides is paired by reference through the key-value store, giving the
-- amount differences, and every outcome is a variant the report takes apart
-- with match.
local store = {}

local function nxt(s) return (s * 16807) % 2147483647 end

local function key_of(e) return e[2] * 1000 + e[1] end

local function sort_items(items)
  local n = #items
  local src = items
  local width = 1
  while width < n do
    local dst = {}
    local lo = 0
    while lo < n do
      local mid = math.min(lo + width, n)
      local hi = math.min(lo + 2 * width, n)
      local i, j = lo, mid
      while i < mid or j < hi do
        local take_left
        if j >= hi then take_left = true
        elseif i >= mid then take_left = false
        else take_left = key_of(src[i + 1]) <= key_of(src[j + 1]) end
        if take_left then
          dst[#dst + 1] = src[i + 1]; i = i + 1
        else
          dst[#dst + 1] = src[j + 1]; j = j + 1
        end
      end
      lo = hi
    end
    src = dst
    width = width * 2
  end
  return src
end

local function make_books(n, seed)
  local out = {}
  for i = 0, n - 1 do
    seed = nxt(seed)
    local cents = 500 + seed % 40000
    seed = nxt(seed)
    out[#out + 1] = {math.floor(i * 365 / n), cents, "B" .. (10000000 + seed % 90000000)}
  end
  return out
end

local function make_bank(books, seed)
  local out = {}
  for i = 1, #books do
    local b = books[i]
    seed = nxt(seed)
    local r = seed % 50
    seed = nxt(seed)
    local day = math.min(364, b[1] + seed % 4)
    if r > 1 then
      local cents = b[2]
      if r == 2 then cents = b[2] - 1 - seed % 200 end
      out[#out + 1] = {day, cents, b[3]}
    end
    if seed % 300 == 7 then out[#out + 1] = {day, 25 + seed % 400, "CHARGE"} end
  end
  return out
end

-- Outcomes: {tag, a, b, c}
local function walk(books, bank)
  local outs = {}
  local i, j = 0, 0
  while i < #books and j < #bank do
    local b, s = books[i + 1], bank[j + 1]
    if b[2] == s[2] and s[1] - b[1] >= 0 and s[1] - b[1] <= 3 then
      outs[#outs + 1] = {"Paired", i, j}; i = i + 1; j = j + 1
    elseif key_of(b) < key_of(s) then
      outs[#outs + 1] = {"BookOnly", i}; i = i + 1
    else
      outs[#outs + 1] = {"BankOnly", j}; j = j + 1
    end
  end
  while i < #books do outs[#outs + 1] = {"BookOnly", i}; i = i + 1 end
  while j < #bank do outs[#outs + 1] = {"BankOnly", j}; j = j + 1 end
  return outs
end

local function pair_by_ref(outs, books, bank)
  for _, o in ipairs(outs) do
    if o[1] == "BookOnly" then store[books[o[2] + 1][3]] = o[2] end
  end
  local result = {}
  for _, o in ipairs(outs) do
    local r = o
    if o[1] == "BankOnly" then
      local j = o[2]
      local i = store[bank[j + 1][3]]
      if i ~= nil and i >= 0 then
        store[bank[j + 1][3]] = nil
        r = {"Differ", i, j, bank[j + 1][2] - books[i + 1][2]}
      end
    end
    result[#result + 1] = r
  end
  local kept = {}
  for _, o in ipairs(result) do
    local keep = true
    if o[1] == "BookOnly" then keep = store[books[o[2] + 1][3]] ~= nil end
    if keep then kept[#kept + 1] = o end
  end
  return kept
end

local function money(c) return string.format("%.2f", c / 100) end

local function describe(o, books, bank)
  local t = o[1]
  if t == "Paired" then
    local b = books[o[2] + 1]
    return string.format("paired %s %s", b[3], money(b[2]))
  elseif t == "Differ" then
    local b = books[o[2] + 1]
    return string.format("differs %s book %s bank %s by %s", b[3], money(b[2]), money(bank[o[3] + 1][2]), money(o[4]))
  elseif t == "BookOnly" then
    local b = books[o[2] + 1]
    return string.format("book only %s day %d %s", b[3], b[1], money(b[2]))
  else
    local s = bank[o[2] + 1]
    return string.format("bank only %s day %d %s", s[3], s[1], money(s[2]))
  end
end

local books = sort_items(make_books(150000, 99))
local bank = sort_items(make_bank(make_books(150000, 99), 5))
print("books " .. #books .. " bank " .. #bank)
local outs = pair_by_ref(walk(books, bank), books, bank)
local paired, differ, book_only, bank_only = 0, 0, 0, 0
local diff_sum, book_sum, bank_sum = 0, 0, 0
for k = 1, #outs do
  local o = outs[k]
  local tag = o[1]
  if tag == "Paired" then paired = paired + 1 end
  if tag == "Differ" then differ = differ + 1; diff_sum = diff_sum + o[4] end
  if tag == "BookOnly" then book_only = book_only + 1; book_sum = book_sum + books[o[2] + 1][2] end
  if tag == "BankOnly" then bank_only = bank_only + 1; bank_sum = bank_sum + bank[o[2] + 1][2] end
end
print("paired " .. paired .. " differ " .. differ .. " book only " .. book_only .. " bank only " .. bank_only)
print("differences " .. money(diff_sum) .. " book only " .. money(book_sum) .. " bank only " .. money(bank_sum))
local shown = {}
for _, o in ipairs(outs) do if o[1] ~= "Paired" then shown[#shown + 1] = o end end
for k = 0, 7 do print("  " .. describe(shown[k * 97 + 1], books, bank)) end
local charges = 0
for _, o in ipairs(outs) do if o[1] == "BankOnly" and bank[o[2] + 1][3] == "CHARGE" then charges = charges + 1 end end
print("bank charges " .. charges)
