-- Statistics of 600,000 samples (see main.tovu).

local function next_state(s) return (s * 69621) % 2147483647 end

local function samples(n, seed)
  local out = {}
  local s = seed
  for i = 1, n do
    s = next_state(s)
    local u = s / 2147483647
    s = next_state(s)
    local w = s / 2147483647
    out[#out + 1] = math.floor((u + w) * 50000) / 100
  end
  return out
end

local function mean(xs)
  local total = 0
  for i = 1, #xs do total = total + xs[i] end
  return total / #xs
end

local function deviation(xs, m)
  local total = 0
  for i = 1, #xs do total = total + (xs[i] - m) * (xs[i] - m) end
  return math.sqrt(total / (#xs - 1))
end

local function merge(src, out, lo, mid, hi)
  local i, j, k = lo, mid, lo
  while i < mid and j < hi do
    local a, b = src[i + 1], src[j + 1]
    if a <= b then
      out[k + 1] = a
      i = i + 1
    else
      out[k + 1] = b
      j = j + 1
    end
    k = k + 1
  end
  while i < mid do
    out[k + 1] = src[i + 1]
    i = i + 1
    k = k + 1
  end
  while j < hi do
    out[k + 1] = src[j + 1]
    j = j + 1
    k = k + 1
  end
  return out
end

local function merge_sort(xs)
  local n = #xs
  local src = xs
  local out = {}
  for i = 1, n do out[i] = 0 end
  local width = 1
  while width < n do
    local lo = 0
    while lo < n do
      local mid = math.min(lo + width, n)
      local hi = math.min(lo + 2 * width, n)
      out = merge(src, out, lo, mid, hi)
      lo = lo + 2 * width
    end
    src, out = out, src
    width = width * 2
  end
  return src
end

local function quantile(sorted, q)
  local pos = q * (#sorted - 1)
  local at = math.floor(pos)
  if at + 1 >= #sorted then return sorted[at + 1] end
  return sorted[at + 1] + (pos - at) * (sorted[at + 2] - sorted[at + 1])
end

local function bar_of(count, most)
  local bar = ""
  local w = math.floor(count * 60 / most)
  for c = 1, w do bar = bar .. "#" end
  return bar
end

local function f(x, d) return string.format("%." .. d .. "f", x) end

local n = 600000
local xs = samples(n, 4242)
local m = mean(xs)
local sd = deviation(xs, m)
print("n " .. n .. " mean " .. f(m, 4) .. " sd " .. f(sd, 4))

local sorted = merge_sort(xs)
local bad = 0
for i = 2, n do
  if sorted[i] < sorted[i - 1] then bad = bad + 1 end
end
print("min " .. f(sorted[1], 2) .. " max " .. f(sorted[n], 2) .. " out of order " .. bad)
for _, q in ipairs({0.01, 0.05, 0.1, 0.25, 0.5, 0.75, 0.9, 0.95, 0.99}) do
  print("q" .. f(q, 2) .. " " .. f(quantile(sorted, q), 3))
end

local nbins = 20
local lo = sorted[1]
local step = (sorted[n] - lo) / nbins
local bins = {}
for b = 1, nbins do bins[b] = 0 end
for i = 1, n do
  local b = math.floor((sorted[i] - lo) / step)
  if b >= nbins then b = nbins - 1 end
  bins[b + 1] = bins[b + 1] + 1
end
local most = 0
for b = 1, nbins do if bins[b] > most then most = bins[b] end end
for b = 0, nbins - 1 do
  print(f(lo + b * step, 2) .. " " .. bar_of(bins[b + 1], most) .. " " .. bins[b + 1])
end
