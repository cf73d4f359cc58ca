-- Eight queens: every placement counted by backtracking over free columns
-- and diagonals, several times.
local function set(xs, i, v)
  local copy = {}
  for k = 0, #xs do copy[k] = xs[k] end
  copy[i] = v
  return copy
end
local function place(row, n, cols, d1, d2)
  if row == n then return 1 end
  local found = 0
  for c = 0, n - 1 do
    if not cols[c] and not d1[row + c] and not d2[row - c + n - 1] then
      found = found + place(row + 1, n, set(cols, c, true), set(d1, row + c, true), set(d2, row - c + n - 1, true))
    end
  end
  return found
end
local function falses(n)
  local xs = {}
  for i = 0, n - 1 do xs[i] = false end
  return xs
end
local n, total = 8, 0
for _ = 1, 50 do total = total + place(0, n, falses(n), falses(2 * n), falses(2 * n)) end
print("solutions " .. total)
