-- The locker puzzle and sums of two squares over tables of booleans.
local function doors(n)
  local open = {}
  for i = 0, n - 1 do open[i] = false end
  for k = 1, n do
    for d = k - 1, n - 1, k do open[d] = not open[d] end
  end
  return open
end
local function two_squares(n)
  local marks = {}
  for i = 0, n - 1 do marks[i] = false end
  local a = 0
  while a * a < n do
    local b = a
    while a * a + b * b < n do marks[a * a + b * b] = true; b = b + 1 end
    a = a + 1
  end
  return marks
end
local function count_true(xs, n)
  local c = 0
  for i = 0, n - 1 do if xs[i] then c = c + 1 end end
  return c
end
local d = doors(600000)
print("open doors " .. count_true(d, 600000) .. " last open " .. (d[599999] and "yes" or "no"))
local m = two_squares(2000000)
print("sums of two squares " .. count_true(m, 2000000))
