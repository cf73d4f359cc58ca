-- Roman numerals both ways: write numbers as numerals, read numerals back
-- (a smaller digit before a larger one subtracts), and add up a list of
-- numerals the way a clerk would check a column of old dates.

local values = { 1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1 }
local symbols = { "M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I" }

local function next_rand(s) return (s * 48271) % 2147483647 end

local function to_roman(n)
  local out = ""
  local rest = n
  local k = 1
  while rest > 0 do
    if rest >= values[k] then
      out = out .. symbols[k]
      rest = rest - values[k]
    else
      k = k + 1
    end
  end
  return out
end

local digit = { I = 1, V = 5, X = 10, L = 50, C = 100, D = 500, M = 1000 }

local function from_roman(s)
  local total = 0
  local n = #s
  for i = 1, n do
    local v = digit[s:sub(i, i)] or 0
    local after = 0
    if i < n then after = digit[s:sub(i + 1, i + 1)] or 0 end
    if v < after then total = total - v else total = total + v end
  end
  return total
end

-- Every number both ways, several times over in a shuffled order.
local check, longest, wrong = 0, "", 0
for pass = 0, 239 do
  for n = 1, 3999 do
    local m = (n * (2 * pass + 7)) % 3999 + 1
    local r = to_roman(m)
    if from_roman(r) ~= m then wrong = wrong + 1 end
    if #r > #longest then longest = r end
    check = (check * 7 + #r * (m % 13 + 1)) % 1000003
  end
end
print(string.format("round trips: %d wrong, check %d, longest %s = %d", wrong, check, longest, from_roman(longest)))
print(string.format("%s %s %s %s", to_roman(1987), to_roman(2027), to_roman(3888), to_roman(444)))

-- Columns of numerals to add: each sum is written as a numeral again.
local seed = 1913
local grand, letters = 0, 0
for column = 0, 29999 do
  local numerals = {}
  seed = next_rand(seed)
  local rows = 5 + seed % 20
  for i = 1, rows do
    seed = next_rand(seed)
    numerals[#numerals + 1] = to_roman(1 + seed % 180)
  end
  local sum = 0
  for i = 1, #numerals do sum = sum + from_roman(numerals[i]) end
  local written = to_roman(sum)
  if column % 6000 == 0 then
    print(string.format("column %d: %s = %s (%d)", column, table.concat(numerals, " + "), written, sum))
  end
  grand = grand + sum
  letters = letters + #written
end
print(string.format("columns total %d, letters %d", grand, letters))
