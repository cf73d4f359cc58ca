-- A report on a day of sampled values (see main.tovu).

local function next_rand(state) return (state * 16807) % 2147483647 end

local function merge(a, b)
  local out = {}
  local i, j = 1, 1
  local na, nb = #a, #b
  while i <= na and j <= nb do
    if a[i] <= b[j] then
      out[#out + 1] = a[i]
      i = i + 1
    else
      out[#out + 1] = b[j]
      j = j + 1
    end
  end
  while i <= na do
    out[#out + 1] = a[i]
    i = i + 1
  end
  while j <= nb do
    out[#out + 1] = b[j]
    j = j + 1
  end
  return out
end

local function merge_sort(xs)
  local n = #xs
  if n <= 1 then return xs end
  local half = math.floor(n / 2)
  local left, right = {}, {}
  for i = 1, n do
    if i <= half then
      left[#left + 1] = xs[i]
    else
      right[#right + 1] = xs[i]
    end
  end
  return merge(merge_sort(left), merge_sort(right))
end

local function mean_of(xs)
  local total = 0
  for i = 1, #xs do total = total + xs[i] end
  return total / #xs
end

local function stddev_of(xs, m)
  local acc = 0
  for i = 1, #xs do acc = acc + (xs[i] - m) * (xs[i] - m) end
  return math.sqrt(acc / #xs)
end

local function at_fraction(sorted, f)
  return sorted[math.floor(f * (#sorted - 1)) + 1]
end

local count = 600000
local samples = {}
local state = 987654321
for i = 1, count do
  state = next_rand(state)
  local x = state % 10007
  state = next_rand(state)
  local y = state % 10007
  samples[#samples + 1] = (x + y) / 100 - 50
end
local m = mean_of(samples)
local sd = stddev_of(samples, m)
print("samples: " .. #samples)
print(string.format("mean: %.5f", m))
print(string.format("stddev: %.5f", sd))

local sorted = merge_sort(samples)
print(string.format("min: %.2f  max: %.2f", sorted[1], sorted[count]))
print(string.format("q1: %.2f  median: %.2f  q3: %.2f",
  at_fraction(sorted, 0.25), at_fraction(sorted, 0.5), at_fraction(sorted, 0.75)))
local line = "deciles:"
for d = 1, 9 do
  line = line .. string.format(" %.2f", at_fraction(sorted, d / 10))
end
print(line)

local lo = sorted[1]
local span = sorted[count] - lo
local counts = {}
for b = 1, 10 do counts[b] = 0 end
for i = 1, count do
  local b = math.floor((sorted[i] - lo) * 10 / span)
  if b > 9 then b = 9 end
  counts[b + 1] = counts[b + 1] + 1
end
local top = 0
for b = 1, 10 do if counts[b] > top then top = counts[b] end end
for b = 0, 9 do
  local stars = string.rep("#", math.floor(counts[b + 1] * 60 / top))
  print(string.format("%.1f .. %.1f  %s  %d", lo + span * b / 10, lo + span * (b + 1) / 10, stars, counts[b + 1]))
end
