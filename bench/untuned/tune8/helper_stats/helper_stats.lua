-- Daily step counts of 600,000 generated days, through small helpers (see main.tovu).

local function next_seed(s) return (s * 48271) % 2147483647 end
local function steps_of(s) return 2000 + (s % 9000) + (s % 7) * 300 end
local function sq(x) return x * x end
local function bucket_of(x, lo, width, n) return math.min(math.floor((x - lo) / width), n - 1) end
local function is_outlier(x, m, sd) return math.abs(x - m) > 2 * sd end
local function before(xs, j, v) if j >= 1 then return xs[j] > v else return false end end
local function at_percent(sorted, p) return sorted[math.floor(p * (#sorted - 1) / 100) + 1] end

local function make_days(n, seed)
  local days, s = {}, seed
  for i = 1, n do
    s = next_seed(s)
    days[#days + 1] = steps_of(s)
  end
  return days
end

local function sum_of(xs)
  local t = 0
  for i = 1, #xs do t = t + xs[i] end
  return t
end

local function squares_about(xs, m)
  local t = 0
  for i = 1, #xs do t = t + sq(xs[i] - m) end
  return t
end

local function sample_of(xs, step)
  local out, i = {}, 0
  while i < #xs do
    out[#out + 1] = xs[i + 1]
    i = i + step
  end
  return out
end

local function insertion_sort(out)
  for i = 2, #out do
    local v = out[i]
    local j = i - 1
    while before(out, j, v) do
      out[j + 1] = out[j]
      j = j - 1
    end
    out[j + 1] = v
  end
  return out
end

local n = 600000
local days = make_days(n, 31337)
local m = sum_of(days) / n
local sd = math.sqrt(squares_about(days, m) / (n - 1))
print(string.format("days %d mean %.2f sd %.2f", n, m, sd))

local lo, hi = math.huge, -math.huge
for i = 1, n do
  if days[i] < lo then lo = days[i] end
  if days[i] > hi then hi = days[i] end
end
local nb = 12
local width = (hi - lo) / nb
local counts = {}
for b = 1, nb do counts[b] = 0 end
local outliers = 0
for i = 1, n do
  local x = days[i]
  local b = bucket_of(x, lo, width, nb)
  counts[b + 1] = counts[b + 1] + 1
  if is_outlier(x, m, sd) then outliers = outliers + 1 end
end
print(string.format("lowest %d highest %d outliers %d", lo, hi, outliers))
local most = 0
for b = 1, nb - 1 do
  if counts[b + 1] > counts[most + 1] then most = b end
end
for k = 0, nb - 1 do
  print(string.format("%.0f+ %s %d", lo + k * width, string.rep("#", math.floor(counts[k + 1] * 50 / counts[most + 1])), counts[k + 1]))
end
print(string.format("mode bucket %d (%d days)", most, counts[most + 1]))

local sorted = insertion_sort(sample_of(days, 50))
for _, p in ipairs({ 10, 25, 50, 75, 90 }) do
  print(string.format("p%d %d", p, at_percent(sorted, p)))
end
