-- Statistics of generated numbers: the same steps as main.tovu.

local function next_seed(s) return (s * 48271) % 2147483647 end

local function make_numbers(n, seed)
  local out = {}
  local s = seed
  for i = 0, n - 1 do
    s = next_seed(s)
    local a = (s % 100000) / 1000
    s = next_seed(s)
    local b = (s % 100000) / 1000
    out[i] = a + b
  end
  return out
end

local function merge_runs(src, dst, lo, mid, hi)
  local i, j, k = lo, mid, lo
  while k < hi do
    if i < mid and j < hi then
      if src[i] <= src[j] then
        dst[k] = src[i]; i = i + 1
      else
        dst[k] = src[j]; j = j + 1
      end
    elseif i < mid then
      dst[k] = src[i]; i = i + 1
    else
      dst[k] = src[j]; j = j + 1
    end
    k = k + 1
  end
  return dst
end

local function merge_sort(xs, n)
  local src = {}
  for i = 0, n - 1 do src[i] = xs[i] end
  local dst = {}
  for i = 0, n - 1 do dst[i] = 0 end
  local width = 1
  while width < n do
    local lo = 0
    while lo < n do
      local mid = math.min(lo + width, n)
      local hi = math.min(lo + 2 * width, n)
      dst = merge_runs(src, dst, lo, mid, hi)
      lo = lo + 2 * width
    end
    src, dst = dst, src
    width = width * 2
  end
  return src
end

local function is_sorted(xs, n)
  local ok = true
  for i = 1, n - 1 do
    if xs[i - 1] > xs[i] then ok = false end
  end
  return ok
end

local function summarize(n, seed)
local xs = make_numbers(n, seed)
local total = 0
for i = 0, n - 1 do total = total + xs[i] end
local mean = total / n
local squares = 0
for i = 0, n - 1 do
  local d = xs[i] - mean
  squares = squares + d * d
end
local deviation = math.sqrt(squares / n)
print(string.format("count %d mean %.4f deviation %.4f", n, mean, deviation))

local sorted = merge_sort(xs, n)
print("sorted " .. tostring(is_sorted(sorted, n)) .. " first " .. string.format("%.3f", sorted[0]) .. " last " .. string.format("%.3f", sorted[n - 1]))

local quantiles = {0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 0.99}
for _, q in ipairs(quantiles) do
  local at = math.floor(q * (n - 1))
  print(string.format("q%.2f at %d is %.3f", q, at, sorted[at]))
end

local lo = sorted[0]
local hi = sorted[n - 1]
local bins = 20
local width = (hi - lo) / bins
local counts = {}
for b = 0, bins - 1 do counts[b] = 0 end
for i = 0, n - 1 do
  local k = math.floor((sorted[i] - lo) / width)
  if k >= bins then k = bins - 1 end
  counts[k] = counts[k] + 1
end
local most = 0
for b = 0, bins - 1 do if counts[b] > most then most = counts[b] end end
for b = 0, bins - 1 do
  local bar = string.rep("#", math.floor(counts[b] * 50 / most))
  print(string.format("%.2f | %s %d", lo + b * width, bar, counts[b]))
end
return most
end

for _, seed in ipairs({20270103, 777, 4242}) do
  print("series " .. seed .. " tallest " .. string.format("%d", summarize(600000, seed)))
end
