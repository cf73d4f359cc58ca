-- Spells numbers out in English words and as Roman numerals: letter counts
-- over long ranges, the longest spellings, a table of random large numbers
-- and amounts written out as on a cheque.

local ONES = { [0] = "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
  "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
  "eighteen", "nineteen" }
local TENS = { [0] = "", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety" }
local SCALES = { [0] = "", " thousand", " million", " billion" }

local function next_seed(s) return s * 16807 % 2147483647 end

local function below_thousand(n)
  local parts = {}
  local rest = n
  if rest >= 100 then
    parts[#parts + 1] = ONES[math.floor(rest / 100)] .. " hundred"
    rest = rest % 100
  end
  if rest >= 20 then
    local t = TENS[math.floor(rest / 10)]
    if rest % 10 > 0 then t = t .. "-" .. ONES[rest % 10] end
    parts[#parts + 1] = t
  elseif rest > 0 then
    parts[#parts + 1] = ONES[rest]
  end
  return table.concat(parts, " ")
end

local function in_words(n)
  if n == 0 then return "zero" end
  local groups = {}
  local rest = n
  while rest > 0 do
    groups[#groups + 1] = rest % 1000
    rest = math.floor(rest / 1000)
  end
  local parts = {}
  for k = #groups, 1, -1 do
    if groups[k] > 0 then
      parts[#parts + 1] = below_thousand(groups[k]) .. SCALES[k - 1]
    end
  end
  return table.concat(parts, " ")
end

local function letters(text)
  local stripped = text:gsub("[ %-]", "")
  return #stripped
end

local ROMAN_VALUES = { 1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1 }
local ROMAN_MARKS = { "M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I" }

local function roman(n)
  local out = ""
  local rest = n
  local i = 1
  while rest > 0 do
    while rest >= ROMAN_VALUES[i] do
      out = out .. ROMAN_MARKS[i]
      rest = rest - ROMAN_VALUES[i]
    end
    i = i + 1
  end
  return out
end

local function pad_left(text, width)
  return string.rep(" ", width - #text) .. text
end

local function capitalised(text)
  return text:sub(1, 1):upper() .. text:sub(2)
end

local function cheque(cents)
  local dollars = math.floor(cents / 100)
  local rest = cents % 100
  local cc = string.format("%02d", rest)
  local unit = dollars == 1 and " dollar" or " dollars"
  return capitalised(in_words(dollars)) .. unit .. " and " .. cc .. "/100"
end

-- Letter counts over a range, the longest spelling, and how many
-- spellings mention a seven.
local limit = 150000
local total, longest, longest_at, sevens = 0, 0, 0, 0
for n = 1, limit do
  local w = in_words(n)
  local count = letters(w)
  total = total + count
  if count > longest then longest = count; longest_at = n end
  if w:find("seven", 1, true) then sevens = sevens + 1 end
  if n == 1000 then print(string.format("letters 1..1000: %d", total)) end
end
print(string.format("letters 1..%d: %d, spellings with seven: %d", limit, total, sevens))
print(string.format("longest: %d (%d letters) = %s", longest_at, longest, in_words(longest_at)))

-- Roman numerals for 1..3999, several passes.
local roman_chars = 0
local roman_longest = ""
for _ = 1, 10 do
  for n = 1, 3999 do
    local r = roman(n)
    roman_chars = roman_chars + #r
    if #r > #roman_longest then roman_longest = r end
  end
end
print(string.format("roman numerals 1..3999: %d characters a pass, longest %s = %d",
  math.floor(roman_chars / 10), roman_longest, #roman_longest))

-- A table of random large numbers.
local seed = 4242
local sum_letters = 0
for row = 0, 19999 do
  seed = next_seed(seed)
  local high = seed % 1000000
  seed = next_seed(seed)
  local value = high * 1000000 + seed % 1000000
  local w = in_words(value)
  sum_letters = sum_letters + letters(w)
  if row % 4000 == 0 then
    print(pad_left(string.format("%d", value), 14) .. " | " .. w)
  end
end
print(string.format("letters in 20000 random numbers: %d", sum_letters))

-- Amounts written out as on a cheque.
local amounts = { 1, 105, 2000, 123456, 100000001, 98765432 }
for i = 1, #amounts do
  local a = amounts[i]
  print(pad_left(string.format("%d.%02d", math.floor(a / 100), a % 100), 12) .. "  " .. cheque(a))
end
