-- Sparse matrices kept as rows of (column, value) entries: random
-- matrices are made, multiplied row by row with a dense scratch row, and
-- the product is checked against a vector and run through a few rounds of
-- power iteration.

local function next_seed(s) return (s * 48271) % 2147483647 end

local function Entry(col, val) return {col = col, val = val} end

-- Sorts a row's entries by column (rows are short: insertion sort).
local function sort_row(r)
  for i = 2, #r do
    local e = r[i]
    local j = i - 1
    while j >= 1 and r[j].col > e.col do
      r[j + 1] = r[j]
      j = j - 1
    end
    r[j + 1] = e
  end
  return r
end

-- n rows of about per_row entries each, values 1 to 9; returns rows, seed.
local function random_matrix(n, per_row, seed)
  local rows, used = {}, {}
  for k = 0, n - 1 do used[k] = -1 end
  local s = seed
  for i = 0, n - 1 do
    local row = {}
    for t = 1, per_row do
      s = next_seed(s)
      local c = s % n
      if used[c] ~= i then
        used[c] = i
        s = next_seed(s)
        row[#row + 1] = Entry(c, 1 + s % 9)
      end
    end
    rows[i] = sort_row(row)
  end
  return rows, s
end

local function multiply(a, b, n)
  local acc, mark = {}, {}
  for k = 0, n - 1 do acc[k] = 0; mark[k] = -1 end
  local out = {}
  for i = 0, n - 1 do
    local touched = {}
    local arow = a[i]
    for p = 1, #arow do
      local ea = arow[p]
      local brow = b[ea.col]
      for q = 1, #brow do
        local eb = brow[q]
        local c = eb.col
        if mark[c] ~= i then
          mark[c] = i
          acc[c] = 0
          touched[#touched + 1] = c
        end
        acc[c] = acc[c] + ea.val * eb.val
      end
    end
    local row = {}
    for t = 1, #touched do
      local c = touched[t]
      row[#row + 1] = Entry(c, acc[c])
    end
    out[i] = sort_row(row)
  end
  return out
end

local function times_vector(m, x, n)
  local y = {}
  for i = 0, n - 1 do
    local row = m[i]
    local sum = 0
    for p = 1, #row do
      sum = sum + row[p].val * x[row[p].col]
    end
    y[i] = sum
  end
  return y
end

local function count_entries(m, n)
  local total = 0
  for i = 0, n - 1 do total = total + #m[i] end
  return total
end

local function entry_at(m, i, j)
  local row = m[i]
  for p = 1, #row do
    if row[p].col == j then return row[p].val end
  end
  return 0
end

local n = 3000
local a, s = random_matrix(n, 10, 4242)
local b
b, s = random_matrix(n, 10, s)
local c = multiply(a, b, n)
print(string.format("a %d entries, b %d entries, a*b %d entries", count_entries(a, n), count_entries(b, n), count_entries(c, n)))
-- (a*b)x must equal a(bx).
local x = {}
for i = 0, n - 1 do x[i] = i % 7 + 1 end
local y1 = times_vector(c, x, n)
local y2 = times_vector(a, times_vector(b, x, n), n)
local diff, sum = 0, 0
for i = 0, n - 1 do
  if y1[i] ~= y2[i] then diff = diff + 1 end
  sum = sum + y1[i]
end
print(string.format("checked %d rows, %d differ, sum %d", n, diff, sum))
local trace = 0
for i = 0, n - 1 do trace = trace + entry_at(c, i, i) end
print(string.format("trace %d corner %d %d", trace, entry_at(c, 0, 0), entry_at(c, n - 1, n - 1)))
-- b*a has the same trace as a*b.
local d = multiply(b, a, n)
local trace2 = 0
for i = 0, n - 1 do trace2 = trace2 + entry_at(d, i, i) end
print(string.format("b*a %d entries, trace %d", count_entries(d, n), trace2))
-- Power iteration for the size of the largest eigenvalue of a*b.
local v = {}
for i = 0, n - 1 do v[i] = 1 end
for round = 0, 29 do
  local w = times_vector(c, v, n)
  local norm = 0
  for i = 0, n - 1 do norm = norm + w[i] * w[i] end
  norm = math.sqrt(norm)
  v = {}
  for i = 0, n - 1 do v[i] = w[i] / norm end
  if round % 6 == 5 then print(string.format("round %d norm %.6f", round, norm)) end
end
print(string.format("v[0] %.6f v[last] %.6f", v[0], v[n - 1]))
