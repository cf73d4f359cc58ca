-- Square matrices of decimals kept as tables of rows: the program multiplies
-- pairs of them, takes determinants by Gaussian elimination with partial
-- pivoting and checks that det(A*B) = det(A)*det(B).

local function next_seed(s) return (s * 16807) % 2147483647 end

-- An n*n matrix of values in [-10, 10]; returns the matrix and the seed.
local function make_matrix(n, seed)
  local s = seed
  local rows = {}
  for i = 1, n do
    local row = {}
    for j = 1, n do
      s = next_seed(s)
      row[j] = (s % 2001 - 1000) / 100
    end
    rows[i] = row
  end
  return rows, s
end

local function transpose(m)
  local t = {}
  for j = 1, #m[1] do
    local col = {}
    for i = 1, #m do col[i] = m[i][j] end
    t[j] = col
  end
  return t
end

local function dot(a, b)
  local sum = 0
  for k = 1, #a do sum = sum + a[k] * b[k] end
  return sum
end

local function mat_mul(a, b)
  local cols = transpose(b)
  local c = {}
  for i, row in ipairs(a) do
    local out = {}
    for j, col in ipairs(cols) do out[j] = dot(row, col) end
    c[i] = out
  end
  return c
end

local function trace(m)
  local sum = 0
  for i = 1, #m do sum = sum + m[i][i] end
  return sum
end

-- Row index of the largest magnitude in column c at or below row c.
local function pivot_row(m, c)
  local best = c
  for r = c + 1, #m do
    if math.abs(m[r][c]) > math.abs(m[best][c]) then best = r end
  end
  return best
end

local function determinant(matrix)
  local n = #matrix
  local m = {}
  for i = 1, n do m[i] = matrix[i] end
  local det = 1
  for c = 1, n do
    local p = pivot_row(m, c)
    if m[p][c] == 0 then return 0 end
    if p ~= c then
      m[p], m[c] = m[c], m[p]
      det = 0 - det
    end
    local top = m[c]
    det = det * top[c]
    for r = c + 1, n do
      local row = m[r]
      local f = row[c] / top[c]
      local new = {}
      for j = 1, n do new[j] = row[j] - f * top[j] end
      m[r] = new
    end
  end
  return det
end

local n, rounds = 18, 800
local seed = 4242
local trace_sum, log_sum, negative, holds = 0, 0, 0, 0
for round = 1, rounds do
  local a, b
  a, seed = make_matrix(n, seed)
  b, seed = make_matrix(n, seed)
  local c = mat_mul(a, b)
  local da, db, dc = determinant(a), determinant(b), determinant(c)
  trace_sum = trace_sum + trace(c)
  log_sum = log_sum + math.log10(math.abs(da))
  if dc < 0 then negative = negative + 1 end
  if math.abs(dc / (da * db) - 1) < 0.000001 then holds = holds + 1 end
end
print("matrices " .. rounds * 3 .. " of size " .. n)
print("trace sum " .. string.format("%.3f", trace_sum))
print("mean log10 |det A| " .. string.format("%.4f", log_sum / rounds))
print("negative det(AB) " .. negative .. " product rule holds " .. holds .. " of " .. rounds)
