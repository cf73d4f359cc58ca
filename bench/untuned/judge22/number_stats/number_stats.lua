-- Statistics of samples of numbers: mean, spread, extremes, median and
-- quantiles from a merge sort, and a histogram drawn in text, for three
-- shapes of data made by a small random generator.

local N = 600000
local BINS = 20
local MODULUS = 2147483647

local function next_seed(seed) return (seed * 16807) % MODULUS end

-- Numbers from 0 to 100: shape 0 flat, 1 a hump (mean of three draws),
-- 2 piled up near 0 (a draw squared).
local function make_sample(seed, shape)
  local xs = {}
  local s = seed
  for i = 1, N do
    s = next_seed(s)
    local u = s / MODULUS
    local x
    if shape == 0 then
      x = u * 100
    elseif shape == 1 then
      s = next_seed(s)
      local v = s / MODULUS
      s = next_seed(s)
      local w = s / MODULUS
      x = (u + v + w) * 100 / 3
    else
      x = u * u * 100
    end
    xs[i] = x
  end
  return xs, s
end

-- Bottom-up merge sort: runs of width 1, 2, 4... merged into a new table.
local function sort_numbers(xs)
  local n = #xs
  local src = xs
  local width = 1
  while width < n do
    local out = {}
    local k = 1
    local lo = 1
    while lo <= n do
      local mid = math.min(lo + width, n + 1)
      local hi = math.min(lo + 2 * width, n + 1)
      local i, j = lo, mid
      while i < mid or j < hi do
        if i < mid and (j >= hi or src[i] <= src[j]) then
          out[k] = src[i]
          i = i + 1
        else
          out[k] = src[j]
          j = j + 1
        end
        k = k + 1
      end
      lo = hi
    end
    src = out
    width = width * 2
  end
  return src
end

-- The p-quantile of sorted values, between neighbours by straight line.
local function quantile(sorted, p)
  local pos = p * (#sorted - 1)
  local lo = math.floor(pos)
  local frac = pos - lo
  if lo + 1 >= #sorted then return sorted[lo + 1] end
  return sorted[lo + 1] + (sorted[lo + 2] - sorted[lo + 1]) * frac
end

local function report(name, xs)
  local n = #xs
  local sum, lo, hi = 0, xs[1], xs[1]
  local counts = {}
  for k = 1, BINS do counts[k] = 0 end
  for i = 1, n do
    local x = xs[i]
    sum = sum + x
    if x < lo then lo = x end
    if x > hi then hi = x end
    local b = math.min(math.floor(x / (100 / BINS)), BINS - 1)
    counts[b + 1] = counts[b + 1] + 1
  end
  local mean = sum / n
  local sq = 0
  for i = 1, n do
    local d = xs[i] - mean
    sq = sq + d * d
  end
  local sd = math.sqrt(sq / (n - 1))
  local sorted = sort_numbers(xs)
  local median = (sorted[math.floor(n / 2)] + sorted[math.floor(n / 2) + 1]) / 2
  print(string.format("%s: n %d mean %.6f sd %.6f min %.6f max %.6f", name, n, mean, sd, lo, hi))
  print(string.format("  median %.6f q01 %.6f q10 %.6f q25 %.6f q75 %.6f q90 %.6f q99 %.6f", median,
    quantile(sorted, 0.01), quantile(sorted, 0.1), quantile(sorted, 0.25), quantile(sorted, 0.75),
    quantile(sorted, 0.9), quantile(sorted, 0.99)))
  local most = 0
  for k = 1, BINS do if counts[k] > most then most = counts[k] end end
  local width = math.floor(100 / BINS)
  for k = 1, BINS do
    local bar = string.rep("#", math.floor(counts[k] * 40 / most))
    print(string.format("  %d-%d %d %s", (k - 1) * width, k * width, counts[k], bar))
  end
end

local seed = 424242
local names = {"flat", "hump", "skewed"}
for shape = 0, 2 do
  local xs
  xs, seed = make_sample(seed, shape)
  report(names[shape + 1], xs)
end
