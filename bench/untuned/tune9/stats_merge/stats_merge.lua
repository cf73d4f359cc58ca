-- Twin of main.tovu: the same readings, merge sort and report.
local function next_seed(s) return (s * 48271.0) % 2147483647.0 end

local function round(x)  -- halves away from zero, as the tovu built-in
  if x >= 0 then return math.floor(x + 0.5) end
  return -math.floor(-x + 0.5)
end

local function make_readings(n, seed)
  local out = {}
  local s = seed
  for i = 0, n - 1 do
    s = next_seed(s)
    local base = (s % 100000) / 1000
    s = next_seed(s)
    local wobble = (s % 2000) / 100
    out[#out + 1] = {id = i, sensor = s % 7, value = round((base + wobble) * 10) / 10}
  end
  return out
end

local function cut(xs, from, to)
  local out = {}
  for i = from + 1, to do out[#out + 1] = xs[i] end
  return out
end

local function merge(a, b)
  local out = {}
  local i, j = 1, 1
  local na, nb = #a, #b
  while i <= na or j <= nb do
    if j > nb then out[#out + 1] = a[i]; i = i + 1
    elseif i > na then out[#out + 1] = b[j]; j = j + 1
    elseif a[i] <= b[j] then out[#out + 1] = a[i]; i = i + 1
    else out[#out + 1] = b[j]; j = j + 1 end
  end
  return out
end

local function merge_sort(xs)
  if #xs < 2 then return xs end
  local mid = math.floor(#xs / 2)
  return merge(merge_sort(cut(xs, 0, mid)), merge_sort(cut(xs, mid, #xs)))
end

local function total(xs)
  local t = 0
  for i = 1, #xs do t = t + xs[i] end
  return t
end

local function map(xs, f)
  local out = {}
  for i = 1, #xs do out[i] = f(xs[i]) end
  return out
end

local function filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end

local function percentile(sorted, p)
  local pos = p / 100 * (#sorted - 1)
  local lo, hi = math.floor(pos), math.ceil(pos)
  return sorted[lo + 1] + (sorted[hi + 1] - sorted[lo + 1]) * (pos - lo)
end

local function band_index(x, mean, sd)
  local z = (x - mean) / sd
  if math.abs(z) < 0.5 then return 1 elseif math.abs(z) < 1.5 then return 2
  elseif math.abs(z) < 2 then return 3 else return 4 end
end

local store = {}
local function st_add(key, v) store[key] = (store[key] or 0) + v end
local function st_get(key, d) local v = store[key]; if v == nil then return d end; return v end

local function count_buckets(values, width)
  for i = 1, #values do
    st_add("bucket " .. math.floor(values[i] / width), 1)
    st_add("value " .. math.floor(values[i]), 1)
  end
end

local function mode_from_store(lo, hi)
  local best = lo
  for k = lo, hi do
    if st_get("value " .. k, 0) > st_get("value " .. best, 0) then best = k end
  end
  return best
end

local function running_sums(values)
  local sums, run = {}, 0
  for i = 1, #values do run = run + values[i]; sums[i] = run end
  return sums
end

local function first_past(sums, level)
  local i = 1
  while sums[i] < level do i = i + 1 end
  return i - 1
end

local readings = make_readings(400000, 4242)
local values = map(readings, function(r) return r.value end)
local n = #values
local mean = total(values) / n
local squares = map(values, function(v) return (v - mean) * (v - mean) end)
local sd = math.sqrt(total(squares) / n)
print(string.format("%d readings, mean %.3f, sd %.3f", n, mean, sd))

local sorted = merge_sort(values)
print(string.format("min %.1f max %.1f median %.2f", sorted[1], sorted[n], percentile(sorted, 50)))
print(table.concat(map({10, 25, 75, 90, 99}, function(p) return string.format("p%d=%.2f", p, percentile(sorted, p)) end), ", "))

count_buckets(values, 10)
for k = 0, 11 do
  local c = st_get("bucket " .. k, 0)
  print(string.format("%d..%d: %d %s", k * 10, k * 10 + 10, c, string.rep("*", math.floor(c / 1000))))
end
local m = mode_from_store(0, 120)
print(string.format("mode %d with %d", m, st_get("value " .. m, 0)))

local bands = {0, 0, 0, 0}
for i = 1, n do
  local b = band_index(values[i], mean, sd)
  bands[b] = bands[b] + 1
end
print("bands calm/normal/raised/extreme: " .. table.concat(bands, "/"))

local means = {}
for k = 0, 6 do
  local rs = filter(readings, function(r) return r.sensor == k end)
  means[#means + 1] = string.format("%.2f", total(map(rs, function(r) return r.value end)) / #rs)
end
print("sensor means: " .. table.concat(means, " "))

local sums = running_sums(values)
local whole = sums[n]
print(string.format("total %.1f; half reached at reading %d, nine tenths at %d", whole, first_past(sums, whole / 2), first_past(sums, whole * 0.9)))
