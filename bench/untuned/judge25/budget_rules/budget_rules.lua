-- A budget categoriser: bank statements of many households as CSV text,
-- each line matched to a category by the first rule whose word it holds
-- (some rules also ask for an amount range), monthly totals per category,
-- months over budget and the lowest running balance.

local CATS = {"groceries", "fuel", "subscriptions", "shopping", "electronics", "transport", "bills",
  "eating out", "health", "income", "cash", "fitness", "other"}
local NC, INCOME, OTHER = 13, 10, 13
local BUDGET = {45000, 18000, 3000, 15000, 20000, 12000, 30000, 15000, 5000, 0, 10000, 4000, 10000}
local ANY = 100000000

local function rule(word, cat, lo, hi) return {word = word, cat = cat + 1, lo = lo, hi = hi} end
local RULES = {
  rule("tesco", 0, 0, ANY), rule("sainsbury", 0, 0, ANY), rule("shell", 1, 0, ANY),
  rule("bp garage", 1, 0, ANY), rule("netflix", 2, 0, ANY), rule("spotify", 2, 0, ANY),
  rule("amazon", 4, 10000, ANY), rule("amazon", 3, 0, ANY), rule("uber", 5, 0, ANY),
  rule("trainline", 5, 0, ANY), rule("council tax", 6, 0, ANY), rule("water", 6, 0, ANY),
  rule("energy", 6, 0, ANY), rule("pret", 7, 0, ANY), rule("costa", 7, 0, ANY),
  rule("deliveroo", 7, 0, ANY), rule("boots", 8, 0, ANY), rule("salary", 9, 0, ANY),
  rule("refund", 9, 0, ANY), rule("gym", 11, 0, ANY), rule("cash", 10, 0, ANY),
  rule("ebay", 3, 0, 2000),
}

local MERCHANTS = {"TESCO STORES", "SAINSBURYS S/MKT", "SHELL FUEL", "BP GARAGE", "NETFLIX.COM", "SPOTIFY UK",
  "AMAZON MKTPLACE", "UBER TRIP", "TRAINLINE", "CITY COUNCIL TAX", "THAMES WATER", "OCTOPUS ENERGY",
  "PRET A MANGER", "COSTA COFFEE", "DELIVEROO", "BOOTS PHARMACY", "HMRC REFUND", "GYM GROUP",
  "CASH WITHDRAWAL", "PAYPAL *EBAY", "WHSMITH"}
local BASE = {1500, 1200, 3000, 2500, 1099, 999, 500, 700, 1500, 15000, 3500, 6000, 350, 280, 1500, 400, 2000,
  2499, 1000, 500, 300}
local SPREAD = {6000, 5000, 4000, 4500, 1, 1, 20000, 2500, 9000, 1, 1, 8000, 900, 400, 3000, 3000, 30000, 1,
  10000, 8000, 2000}

local function next_rand(s) return (s * 48271) % 2147483647 end

local function money(c)
  if c < 0 then return "-" .. money(-c) end
  return string.format("%d.%02d", math.floor(c / 100), c % 100)
end

local function categorise(desc, cents)
  local low = string.lower(desc)
  for _, r in ipairs(RULES) do
    if string.find(low, r.word, 1, true) and cents >= r.lo and cents <= r.hi then return r.cat end
  end
  return OTHER
end

-- One year's statement as CSV text: the salary on the first of each month,
-- then the month's payments in date order.
local function make_statement(year, per_month, s)
  local lines = {}
  for m = 1, 12 do
    lines[#lines + 1] = string.format("%d-%02d-01,ACME LTD SALARY,%s", year, m, money(320000))
    for k = 0, per_month - 1 do
      s = next_rand(s)
      local w = s % #MERCHANTS + 1
      s = next_rand(s)
      local cents = BASE[w] + s % SPREAD[w]
      local day = 1 + math.floor(k * 28 / per_month)
      lines[#lines + 1] = string.format("%d-%02d-%02d,%s %d,%s", year, m, day, MERCHANTS[w], 1000 + s % 9000,
        money(cents))
    end
  end
  return table.concat(lines, "\n"), s
end

local function read_statement(text, opening)
  local totals = {}
  for j = 1, 12 * NC do totals[j] = 0 end
  local balance, low, low_date, income, spent = opening, opening, "opening", 0, 0
  for line in text:gmatch("[^\n]+") do
    local date, month, desc, whole, frac = line:match("^(%d+%-(%d+)%-%d+),([^,]*),(%d+)%.(%d+)$")
    local cents = tonumber(whole) * 100 + tonumber(frac)
    local cat = categorise(desc, cents)
    local slot = (tonumber(month) - 1) * NC + cat
    totals[slot] = totals[slot] + cents
    if cat == INCOME then
      balance = balance + cents
      income = income + cents
    else
      balance = balance - cents
      spent = spent + cents
    end
    if balance < low then low, low_date = balance, date end
  end
  local over = 0
  for j = 1, 12 * NC do
    local b = BUDGET[(j - 1) % NC + 1]
    if b > 0 and totals[j] > b then over = over + 1 end
  end
  return {income = income, spent = spent, over = over, low = low, low_date = low_date, totals = totals}
end

local s = 424242
local households = 800
local grand, months = {}, {}
for c = 1, NC do grand[c] = 0 end
for m = 1, 12 do months[m] = 0 end
local all_over = 0
for h = 0, households - 1 do
  s = next_rand(s)
  local per_month = 40 + s % 60
  local opening = 50000 + s % 400000
  local text
  text, s = make_statement(2020 + h % 7, per_month, s)
  local sum = read_statement(text, opening)
  all_over = all_over + sum.over
  for j = 1, 12 * NC do
    local c = (j - 1) % NC + 1
    grand[c] = grand[c] + sum.totals[j]
    if c ~= INCOME then
      local m = math.floor((j - 1) / NC) + 1
      months[m] = months[m] + sum.totals[j]
    end
  end
  if h % 50 == 0 then
    print(string.format("household %d: income %s spent %s over budget %d lowest %s on %s", h, money(sum.income),
      money(sum.spent), sum.over, money(sum.low), sum.low_date))
  end
end
for c = 1, NC do print(string.format("%s: %s", CATS[c], money(grand[c]))) end
for m = 1, 12 do print(string.format("month %02d spent %s", m, money(months[m]))) end
print(string.format("category-months over budget: %d", all_over))
