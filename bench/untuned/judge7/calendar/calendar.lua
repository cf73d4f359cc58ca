-- Date arithmetic on the Gregorian calendar: day numbers and weekdays,
-- a printed month, Friday the 13ths over four centuries and more, Easter
-- dates over many years, and differences between random pairs of dates.

local floor = math.floor

local weekday_names = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" }
local month_names = { "January", "February", "March", "April", "May", "June", "July", "August",
  "September", "October", "November", "December" }

local function next_rand(s) return (s * 48271) % 2147483647 end

local function is_leap(y) return (y % 4 == 0 and y % 100 ~= 0) or y % 400 == 0 end

local function month_length(y, m)
  if m == 2 then
    if is_leap(y) then return 29 end
    return 28
  end
  if m == 4 or m == 6 or m == 9 or m == 11 then return 30 end
  return 31
end

-- Days since 1 March of year 0; whole years from 1 on give positive numbers.
local function day_number(y, m, d)
  if m <= 2 then y = y - 1 end
  local era = floor(y / 400)
  local yoe = y - era * 400
  local mp = m - 3
  if m <= 2 then mp = m + 9 end
  local doy = floor((153 * mp + 2) / 5) + d - 1
  local doe = yoe * 365 + floor(yoe / 4) - floor(yoe / 100) + doy
  return era * 146097 + doe
end

-- The year, month and day of a day number.
local function civil_date(z)
  local era = floor(z / 146097)
  local doe = z - era * 146097
  local yoe = floor((doe - floor(doe / 1460) + floor(doe / 36524) - floor(doe / 146096)) / 365)
  local doy = doe - (365 * yoe + floor(yoe / 4) - floor(yoe / 100))
  local mp = floor((5 * doy + 2) / 153)
  local d = doy - floor((153 * mp + 2) / 5) + 1
  local m = mp + 3
  if mp >= 10 then m = mp - 9 end
  local y = yoe + era * 400
  if m <= 2 then y = y + 1 end
  return y, m, d
end

-- 0 is Sunday; day number 0 (1 March of year 0) was a Wednesday.
local function weekday(z) return (z + 3) % 7 end

local function date_text(y, m, d)
  return weekday_names[weekday(day_number(y, m, d)) + 1] .. " " .. d .. " " .. month_names[m] .. " " .. y
end

local function pad2(n)
  if n < 10 then return " " .. n end
  return tostring(n)
end

local function print_month(y, m)
  print("   " .. month_names[m] .. " " .. y)
  print("Mo Tu We Th Fr Sa Su")
  local first = (weekday(day_number(y, m, 1)) + 6) % 7
  local cells = {}
  for _ = 1, first do cells[#cells + 1] = "  " end
  for d = 1, month_length(y, m) do
    cells[#cells + 1] = pad2(d)
    if #cells == 7 then
      print(table.concat(cells, " "))
      cells = {}
    end
  end
  if #cells > 0 then print(table.concat(cells, " ")) end
end

-- Month and day of Easter Sunday (the anonymous Gregorian computus).
local function easter(y)
  local a = y % 19
  local b = floor(y / 100)
  local c = y % 100
  local d = floor(b / 4)
  local e = b % 4
  local f = floor((b + 8) / 25)
  local g = floor((b - f + 1) / 3)
  local h = (19 * a + b - d - g + 15) % 30
  local i = floor(c / 4)
  local k = c % 4
  local l = (32 + 2 * e + 2 * i - h - k) % 7
  local m = floor((a + 11 * h + 22 * l) / 451)
  local t = h + l - 7 * m + 114
  return floor(t / 31), t % 31 + 1
end

-- Easter slots count days from 22 March (slot 0) to 25 April (slot 34).
local function slot_text(s)
  if s < 10 then return (s + 22) .. " March" end
  return (s - 9) .. " April"
end

local function zeros(n)
  local xs = {}
  for i = 0, n - 1 do xs[i] = 0 end
  return xs
end

print(date_text(1969, 7, 20) .. ", " .. date_text(2000, 1, 1) .. ", " .. date_text(2024, 2, 29))
print_month(2024, 2)

-- Weekdays of every 13th from 1601 to 4000.
local thirteenths = zeros(7)
local friday_months = zeros(12)
for y = 1601, 4000 do
  for m = 1, 12 do
    local w = weekday(day_number(y, m, 13))
    thirteenths[w] = thirteenths[w] + 1
    if w == 5 then friday_months[m - 1] = friday_months[m - 1] + 1 end
  end
end
local parts = {}
for w = 0, 6 do
  parts[#parts + 1] = weekday_names[w + 1]:sub(1, 3) .. " " .. thirteenths[w]
end
local best_month = 0
for m = 1, 11 do
  if friday_months[m] > friday_months[best_month] then best_month = m end
end
print("13ths 1601-4000: " .. table.concat(parts, ", "))
print("most Friday 13ths in " .. month_names[best_month + 1] .. " (" .. friday_months[best_month] .. ")")

-- Easter dates over many years.
local first_year, last_year = 1583, 601582
local slots = zeros(35)
local earliest_22 = 0
for y = first_year, last_year do
  local em, ed = easter(y)
  local slot = ed + 9
  if em == 3 then slot = ed - 22 end
  slots[slot] = slots[slot] + 1
  if slot == 0 and earliest_22 == 0 then earliest_22 = y end
end
local most, least = 0, 0
for s = 1, 34 do
  if slots[s] > slots[most] then most = s end
  if slots[s] < slots[least] then least = s end
end
print("Easter " .. first_year .. "-" .. last_year .. ": commonest " .. slot_text(most) .. " (" .. slots[most]
  .. "), rarest " .. slot_text(least) .. " (" .. slots[least] .. "), first on 22 March in " .. earliest_22)
local m25, d25 = easter(2025)
local m38, d38 = easter(2038)
print("Easter 2025: " .. d25 .. " " .. month_names[m25] .. ", 2038: " .. d38 .. " " .. month_names[m38])

-- Random pairs of dates: their distance, and day numbers read back.
local seed = 4242
local pairs_count = 150000
local total_gap, longest, round_trips, leap_days, same_weekday = 0, 0, 0, 0, 0
for _ = 1, pairs_count do
  local zs = {}
  for q = 1, 2 do
    seed = next_rand(seed)
    local yy = 1600 + seed % 801
    seed = next_rand(seed)
    local mm = 1 + seed % 12
    seed = next_rand(seed)
    local dd = 1 + seed % month_length(yy, mm)
    if mm == 2 and dd == 29 then leap_days = leap_days + 1 end
    local z = day_number(yy, mm, dd)
    local by, bm, bd = civil_date(z)
    if by == yy and bm == mm and bd == dd then round_trips = round_trips + 1 end
    zs[q] = z
  end
  local gap = math.abs(zs[2] - zs[1])
  total_gap = total_gap + gap
  if gap > longest then longest = gap end
  if weekday(zs[1]) == weekday(zs[2]) then same_weekday = same_weekday + 1 end
end
print("pairs " .. pairs_count .. ": total gap " .. total_gap .. " days, longest " .. longest .. ", same weekday " .. same_weekday
  .. ", 29 Februaries " .. leap_days .. ", read back " .. round_trips .. " of " .. pairs_count * 2)
local my, mm, md = civil_date(floor((day_number(1600, 1, 1) + day_number(2400, 12, 31)) / 2))
print("midpoint of 1600-2400: " .. date_text(my, mm, md))
