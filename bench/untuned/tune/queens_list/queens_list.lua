-- N queens by recursive search over a table of queen columns.
local function safe(qs, r, c)
  for i = 1, r do
    local q = qs[i]
    if q == c or q - c == r + 1 - i or c - q == r + 1 - i then return false end
  end
  return true
end
local function solve(qs, r, n)
  if r == n then return 1 end
  local count = 0
  for c = 0, n - 1 do
    if safe(qs, r, c) then
      qs[r + 1] = c
      count = count + solve(qs, r + 1, n)
    end
  end
  return count
end
print("8 queens " .. solve({}, 0, 8))
print("9 queens " .. solve({}, 0, 9))
print("10 queens " .. solve({}, 0, 10))
print("11 queens " .. solve({}, 0, 11))
