-- Linear algebra over the integers modulo a prime: random square matrices,
-- their product, determinant, inverse by Gauss-Jordan elimination and the
-- solution of a linear system, each checked by multiplying back.

local P = 1000003

local function next_seed(s) return s * 16807 % 2147483647 end

local function random_matrix(rows, cols, seed)
  local m = {}
  local s = seed
  for i = 1, rows do
    local row = {}
    for j = 1, cols do
      s = next_seed(s)
      row[j] = s % P
    end
    m[i] = row
  end
  return m
end

local function identity(n)
  local m = {}
  for i = 1, n do
    local row = {}
    for j = 1, n do row[j] = (i == j) and 1 or 0 end
    m[i] = row
  end
  return m
end

local function copy_matrix(a)
  local m = {}
  for i = 1, #a do
    local row = {}
    for j = 1, #a[i] do row[j] = a[i][j] end
    m[i] = row
  end
  return m
end

local function mat_mul(a, b)
  local n, inner, cols = #a, #b, #b[1]
  local c = {}
  for i = 1, n do
    local arow = a[i]
    local row = {}
    for j = 1, cols do
      local sum = 0
      for k = 1, inner do
        sum = (sum + arow[k] * b[k][j]) % P
      end
      row[j] = sum
    end
    c[i] = row
  end
  return c
end

local function pow_mod(base, e)
  local result = 1
  local b = base % P
  while e > 0 do
    if e % 2 == 1 then result = result * b % P end
    b = b * b % P
    e = math.floor(e / 2)
  end
  return result
end

local function inverse_of(a) return pow_mod(a, P - 2) end

-- Row j minus f times row i, from column `from` on (in place).
local function row_sub(rj, ri, f, from)
  for k = from, #rj do
    rj[k] = (rj[k] + P - f * ri[k] % P) % P
  end
end

local function find_pivot(m, col)
  for r = col, #m do
    if m[r][col] ~= 0 then return r end
  end
  return nil
end

local function determinant(a)
  local m = copy_matrix(a)
  local n = #m
  local det = 1
  for i = 1, n do
    local r = find_pivot(m, i)
    if not r then return 0 end
    if r ~= i then
      m[i], m[r] = m[r], m[i]
      det = (P - det) % P
    end
    local pivot = m[i][i]
    det = det * pivot % P
    local inv = inverse_of(pivot)
    for j = i + 1, n do
      if m[j][i] ~= 0 then
        local f = m[j][i] * inv % P
        row_sub(m[j], m[i], f, i)
      end
    end
  end
  return det
end

-- Gauss-Jordan on the rows of `a` joined with the rows of `b`; gives the
-- right half once the left half is the identity, or {} when singular.
local function solve_with(a, b)
  local n = #a
  local m = {}
  for i = 1, n do
    local row = {}
    for k = 1, #a[i] do row[#row + 1] = a[i][k] end
    for k = 1, #b[i] do row[#row + 1] = b[i][k] end
    m[i] = row
  end
  for i = 1, n do
    local r = find_pivot(m, i)
    if not r then return {} end
    if r ~= i then m[i], m[r] = m[r], m[i] end
    local inv = inverse_of(m[i][i])
    local ri = m[i]
    for k = 1, #ri do ri[k] = ri[k] * inv % P end
    for j = 1, n do
      if j ~= i then
        local f = m[j][i]
        if f ~= 0 then row_sub(m[j], ri, f, i) end
      end
    end
  end
  local out = {}
  for i = 1, n do
    local right = {}
    for k = n + 1, #m[i] do right[#right + 1] = m[i][k] end
    out[i] = right
  end
  return out
end

local function mismatches(a, b)
  local bad = 0
  for i = 1, #a do
    for j = 1, #a[i] do
      if a[i][j] ~= b[i][j] then bad = bad + 1 end
    end
  end
  return bad
end

local function checksum(m)
  local sum = 0
  for i = 1, #m do
    for j = 1, #m[i] do sum = (sum * 31 + m[i][j]) % P end
  end
  return sum
end

local function trace(m)
  local sum = 0
  for i = 1, #m do sum = (sum + m[i][i]) % P end
  return sum
end

local sizes = { 40, 64, 96, 120 }
local seed = 987654321
for t = 0, #sizes - 1 do
  local n = sizes[t + 1]
  seed = next_seed(seed + t)
  local a = random_matrix(n, n, seed)
  local b = random_matrix(n, n, next_seed(seed + 1))
  local rhs = random_matrix(n, 1, next_seed(seed + 2))
  local ab = mat_mul(a, b)
  local det_a, det_b, det_ab = determinant(a), determinant(b), determinant(ab)
  print(string.format("n=%d: det(A)=%d det(B)=%d det(AB)=%d product ok %s", n, det_a, det_b, det_ab,
    tostring(det_a * det_b % P == det_ab)))
  print(string.format("  trace(AB)=%d checksum(AB)=%d", trace(ab), checksum(ab)))
  local inv = solve_with(a, identity(n))
  print(string.format("  inverse checksum %d, A*inv off-identity cells %d", checksum(inv),
    mismatches(mat_mul(a, inv), identity(n))))
  local x = solve_with(a, rhs)
  print(string.format("  x[0..4] = %d %d %d %d, residual cells %d", x[1][1], x[2][1], x[3][1], x[4][1],
    mismatches(mat_mul(a, x), rhs)))
end
-- A singular matrix: its last row is the sum of the first two.
local s = random_matrix(30, 30, 55555)
local last = {}
for j = 1, 30 do last[j] = (s[1][j] + s[2][j]) % P end
s[30] = last
print(string.format("singular: det %d, inverse rows %d", determinant(s), #solve_with(s, identity(30))))
