-- Sensor readings of five sites (see main.tovu).

local function next_seed(s) return (s * 48271) % 2147483647 end

local function make_readings(n, seed)
  local out = {}
  local s = seed
  for i = 0, n - 1 do
    s = next_seed(s)
    local site = s % 5
    s = next_seed(s)
    local value = 20 + site * 3 + (s % 60000) / 1000
    out[#out + 1] = { id = i, site = site, value = value }
  end
  return out
end

local function sum_of(xs)
  local total = 0
  for i = 1, #xs do total = total + xs[i] end
  return total
end

local function filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end

local function map(xs, f)
  local out = {}
  for i = 1, #xs do out[i] = f(xs[i]) end
  return out
end

local function cat(a, b)
  local out = {}
  for i = 1, #a do out[i] = a[i] end
  for i = 1, #b do out[#a + i] = b[i] end
  return out
end

local function quick(xs)
  if #xs < 2 then return xs end
  local pivot = xs[math.floor(#xs / 2) + 1]
  local less = filter(xs, function(x) return x < pivot end)
  local same = filter(xs, function(x) return x == pivot end)
  local more = filter(xs, function(x) return x > pivot end)
  return cat(cat(quick(less), same), quick(more))
end

local function band_of(v)
  if v < 35 then return 1 elseif v > 70 then return 3 else return 2 end
end

local function band_counts(values)
  local counts = { 0, 0, 0 }
  for i = 1, #values do
    local b = band_of(values[i])
    counts[b] = counts[b] + 1
  end
  return counts
end

local function round(x)
  if x >= 0 then return math.floor(x + 0.5) else return -math.floor(-x + 0.5) end
end

local function mode_of(values)
  local counts = {}
  for k = 1, 100 do counts[k] = 0 end
  for i = 1, #values do
    local k = round(values[i])
    counts[k + 1] = counts[k + 1] + 1
  end
  local best = 0
  for k = 1, 99 do
    if counts[k + 1] > counts[best + 1] then best = k end
  end
  return best
end

local function quartile(sorted, q)
  local pos = q * (#sorted - 1)
  local lo = math.floor(pos)
  local hi = math.min(lo + 1, #sorted - 1)
  return sorted[lo + 1] + (sorted[hi + 1] - sorted[lo + 1]) * (pos - lo)
end

local function summarize(readings, site)
  local mine = filter(readings, function(r) return r.site == site end)
  local values = map(mine, function(r) return r.value end)
  local n = #values
  local mean = sum_of(values) / n
  local squares = map(values, function(v) return (v - mean) * (v - mean) end)
  local sd = math.sqrt(sum_of(squares) / (n - 1))
  local sorted = quick(values)
  return { site = site, count = n, mean = mean, sd = sd, median = quartile(sorted, 0.5),
    q1 = quartile(sorted, 0.25), q3 = quartile(sorted, 0.75), mode = mode_of(values) }
end

local readings = make_readings(400000, 777)
print("readings " .. #readings)
local summaries = {}
for site = 0, 4 do summaries[#summaries + 1] = summarize(readings, site) end
for _, s in ipairs(summaries) do
  print(string.format("site %d n %d mean %.3f sd %.3f median %.3f q1 %.3f q3 %.3f mode %d",
    s.site, s.count, s.mean, s.sd, s.median, s.q1, s.q3, s.mode))
end
local all = map(readings, function(r) return r.value end)
local bands = band_counts(all)
print(string.format("low %d normal %d high %d", bands[1], bands[2], bands[3]))
local hi, lo = -math.huge, math.huge
for _, s in ipairs(summaries) do
  if s.mean > hi then hi = s.mean end
  if s.mean < lo then lo = s.mean end
end
print(string.format("highest site mean %.3f lowest %.3f", hi, lo))
