-- Recursive merge sort of generated lists of numbers, building new lists at
-- every step; several rounds on different seeds, with checksums.
local function make_numbers(count, seed)
  local xs = {}
  for i = 1, count do
    seed = (seed * 1109 + 12345) % 65536
    xs[#xs + 1] = seed % 10000
  end
  return xs
end

local function part(xs, from, to)
  local out = {}
  for i = from, to do
    out[#out + 1] = xs[i]
  end
  return out
end

local function merge(a, b)
  local out = {}
  local i, j = 1, 1
  while i <= #a and j <= #b do
    if a[i] <= b[j] then
      out[#out + 1] = a[i]
      i = i + 1
    else
      out[#out + 1] = b[j]
      j = j + 1
    end
  end
  while i <= #a do
    out[#out + 1] = a[i]
    i = i + 1
  end
  while j <= #b do
    out[#out + 1] = b[j]
    j = j + 1
  end
  return out
end

local function merge_sort(xs)
  local n = #xs
  if n < 2 then
    return xs
  end
  local mid = math.floor(n / 2)
  local left = merge_sort(part(xs, 1, mid))
  local right = merge_sort(part(xs, mid + 1, n))
  return merge(left, right)
end

local function checksum(xs)
  local sum = 0
  for i = 1, #xs do
    sum = (sum + i * xs[i]) % 1000003
  end
  return sum
end

local function count_out_of_order(xs)
  local bad = 0
  for i = 2, #xs do
    if xs[i - 1] > xs[i] then
      bad = bad + 1
    end
  end
  return bad
end

local all = 0
for round = 0, 7 do
  local xs = make_numbers(10000, 17 + round * 101)
  local sorted = merge_sort(xs)
  local sum = checksum(sorted)
  print("round " .. round .. ": first " .. sorted[1] .. " last " .. sorted[#sorted] .. " checksum " .. sum .. " out of order " .. count_out_of_order(sorted))
  all = (all + sum) % 1000003
end
print("all rounds: " .. all)
