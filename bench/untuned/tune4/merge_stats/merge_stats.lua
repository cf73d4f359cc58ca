-- Sensor readings sorted by a hand-written bottom-up merge sort, with statistics.
local function fmt(x) return string.format("%d", x) end
local function real(x) return string.format("%.6f", x) end

local function next_seed(s) return (s * 48271) % 2147483647 end

local function readings(n, seed)
  local xs = {}
  local s = seed
  for i = 1, n do
    s = next_seed(s)
    local a = s / 2147483647
    s = next_seed(s)
    local b = s / 2147483647
    local v = (a + b) * 50
    if s % 97 == 0 then v = v * 3 end
    xs[i] = v
  end
  return xs
end

local function merge(src, dst, lo, mid, hi)
  local i, j, k = lo, mid, lo
  while i < mid and j < hi do
    if src[i + 1] <= src[j + 1] then
      dst[k + 1] = src[i + 1]
      i = i + 1
    else
      dst[k + 1] = src[j + 1]
      j = j + 1
    end
    k = k + 1
  end
  while i < mid do
    dst[k + 1] = src[i + 1]
    i = i + 1
    k = k + 1
  end
  while j < hi do
    dst[k + 1] = src[j + 1]
    j = j + 1
    k = k + 1
  end
  return dst
end

local function merge_sort(xs)
  local n = #xs
  local src = xs
  local dst = {}
  for i = 1, n do dst[i] = 0 end
  local width = 1
  while width < n do
    local lo = 0
    while lo < n do
      local mid = lo + width
      if mid > n then mid = n end
      local hi = lo + 2 * width
      if hi > n then hi = n end
      dst = merge(src, dst, lo, mid, hi)
      lo = hi
    end
    src, dst = dst, src
    width = width * 2
  end
  return src
end

local function quantile(sorted, q)
  local pos = q * (#sorted - 1)
  local lo = math.floor(pos)
  if lo + 1 >= #sorted then return sorted[lo + 1] end
  local frac = pos - lo
  return sorted[lo + 1] + frac * (sorted[lo + 2] - sorted[lo + 1])
end

local function summary(day, xs)
  local n = #xs
  local total = 0
  for i = 1, n do total = total + xs[i] end
  local mean = total / n
  local sq = 0
  for i = 1, n do
    local d = xs[i] - mean
    sq = sq + d * d
  end
  local dev = math.sqrt(sq / n)
  local sorted = merge_sort(xs)
  local far = 0
  for i = 1, n do
    if sorted[i] - mean > 2 * dev or mean - sorted[i] > 2 * dev then far = far + 1 end
  end
  print("day " .. fmt(day) .. " n " .. fmt(n) .. " mean " .. real(mean) .. " dev " .. real(dev))
  print("  min " .. real(sorted[1]) .. " max " .. real(sorted[n]) .. " far " .. fmt(far))
  print("  q10 " .. real(quantile(sorted, 0.1)) .. " q25 " .. real(quantile(sorted, 0.25)) ..
    " q50 " .. real(quantile(sorted, 0.5)) .. " q75 " .. real(quantile(sorted, 0.75)) ..
    " q90 " .. real(quantile(sorted, 0.9)))
  local low = sorted[1]
  local width = (quantile(sorted, 0.99) - low) / 12
  local bins = {}
  for b = 1, 12 do bins[b] = 0 end
  for i = 1, n do
    local b = math.floor((sorted[i] - low) / width)
    if b > 11 then b = 11 end
    bins[b + 1] = bins[b + 1] + 1
  end
  local most = 0
  for b = 1, 12 do
    if bins[b] > most then most = bins[b] end
  end
  for b = 0, 11 do
    local bar = string.rep("#", math.floor(bins[b + 1] * 40 / most))
    print("  " .. real(low + b * width) .. " " .. fmt(bins[b + 1]) .. " " .. bar)
  end
end

local seed = 2024
for day = 1, 8 do
  local xs = readings(200000 + day * 25000, seed + day * 7919)
  summary(day, xs)
end
