-- Statistics of generated numbers: the same steps as main.tovu.

local function fmt(x) return string.format("%.14g", x) end

local function step_seed(s) return (s * 48271) % 2147483647 end

local function next_number(seed)
  local a = step_seed(seed)
  local b = step_seed(a)
  local c = step_seed(b)
  return { seed = c, value = ((a % 1000) + (b % 1000) + (c % 1000)) / 10 }
end

local function fold(xs, n, init, f)
  local acc = init
  local i = 0
  while i < n do
    acc = f(acc, xs[i])
    i = i + 1
  end
  return acc
end

local function add(a, b) return a + b end
local function smaller(a, b) if b < a then return b else return a end end
local function larger(a, b) if b > a then return b else return a end end

local function left_first(src, i, mid, j, hi)
  if i >= mid then return false end
  if j >= hi then return true end
  return src[i] <= src[j]
end

local function merge_pass(src, dst, n, width)
  local lo = 0
  while lo < n do
    local mid = smaller(lo + width, n)
    local hi = smaller(lo + 2 * width, n)
    local i, j, k = lo, mid, lo
    while k < hi do
      if left_first(src, i, mid, j, hi) then
        dst[k] = src[i]; i = i + 1
      else
        dst[k] = src[j]; j = j + 1
      end
      k = k + 1
    end
    lo = hi
  end
  return dst
end

local function merge_sort(xs, n)
  local a = {}
  for i = 0, n - 1 do a[i] = xs[i] end
  local b = {}
  for i = 0, n - 1 do b[i] = 0 end
  local width = 1
  while width < n do
    b = merge_pass(a, b, n, width)
    a, b = b, a
    width = width * 2
  end
  return a
end

local function repeat_char(c, n)
  local t = ""
  local k = 0
  while k < n do
    t = t .. c
    k = k + 1
  end
  return t
end

local function quantile(sorted, n, q) return sorted[math.floor(q * (n - 1))] end

local function run(n, seed)
  local xs = {}
  local count = 0
  local s = seed
  while count < n do
    local nx = next_number(s)
    xs[count] = nx.value
    count = count + 1
    s = nx.seed
  end
  local mean = fold(xs, n, 0, add) / n
  local var = fold(xs, n, 0, function(acc, x) return acc + (x - mean) * (x - mean) end) / n
  local lo = fold(xs, n, xs[0], smaller)
  local hi = fold(xs, n, xs[0], larger)
  print("n " .. fmt(n) .. " mean " .. fmt(math.floor(mean * 1000 + 0.5) / 1000) .. " var " .. fmt(math.floor(var * 100 + 0.5) / 100) .. " min " .. fmt(lo) .. " max " .. fmt(hi))
  local sorted = merge_sort(xs, n)
  print("median " .. fmt(quantile(sorted, n, 0.5)) .. " p10 " .. fmt(quantile(sorted, n, 0.1)) .. " p90 " .. fmt(quantile(sorted, n, 0.9)) .. " p99 " .. fmt(quantile(sorted, n, 0.99)))
  local bins = 15
  local counts = {}
  for i = 0, bins - 1 do counts[i] = 0 end
  local width = (hi - lo) / bins
  for i = 0, n - 1 do
    local k = math.floor((sorted[i] - lo) / width)
    if k > bins - 1 then k = bins - 1 end
    counts[k] = counts[k] + 1
  end
  local peak = fold(counts, bins, 0, larger)
  for k = 0, bins - 1 do
    print(fmt(math.floor((lo + k * width) * 10) / 10) .. "\t" .. repeat_char("=", math.floor(counts[k] * 60 / peak)) .. " " .. fmt(counts[k]))
  end
  return sorted[n - 1] - sorted[0]
end

local spread = run(600000, 424242) + run(300000, 77)
print("spread " .. fmt(spread))
