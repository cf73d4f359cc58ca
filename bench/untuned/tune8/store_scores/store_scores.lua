-- Exam scores of 2,000,000 generated pupils (see main.tovu).

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_scores(n, seed)
  local xs = {}
  local s = seed
  for i = 1, n do
    s = next_seed(s)
    local a = s % 1000
    s = next_seed(s)
    local b = s % 1000
    xs[#xs + 1] = (a + b) / 20
  end
  return xs
end

local store = {}
local function st_set(k, v) store[k] = v end
local function st_add(k, v) store[k] = (store[k] or 0) + v; return store[k] end
local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end

local function store_totals(xs)
  st_set("sum", 0)
  st_set("sumsq", 0)
  for _, x in ipairs(xs) do
    st_add("sum", x)
    st_add("sumsq", x * x)
  end
  return { st_get("sum", 0), st_get("sumsq", 0) }
end

local function store_histogram(xs, buckets, width)
  for b = 0, buckets - 1 do st_set("bucket" .. b, 0) end
  for _, x in ipairs(xs) do
    local b = math.floor(x / width)
    if b >= buckets then b = buckets - 1 end
    st_add("bucket" .. b, 1)
  end
  local out = {}
  for b = 0, buckets - 1 do out[b + 1] = st_get("bucket" .. b, 0) end
  return out
end

local function mode_of(xs)
  local counts = {}
  for i = 1, 100 do counts[i] = 0 end
  for i = 1, #xs do
    local k = math.floor(xs[i])
    counts[k + 1] = counts[k + 1] + 1
  end
  local best = 0
  for k = 1, 99 do
    if counts[k + 1] > counts[best + 1] then best = k end
  end
  return best, counts[best + 1]
end

local function every_nth(xs, step)
  local out = {}
  local i = 0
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
    while j >= 1 and out[j] > v do
      out[j + 1] = out[j]
      j = j - 1
    end
    out[j + 1] = v
  end
  return out
end

local function percentile(sorted, p)
  return sorted[math.floor(p * (#sorted - 1) / 100) + 1]
end

local function bar(count, most)
  return string.rep("*", math.floor(count * 40 / most))
end

local n = 2000000
local scores = make_scores(n, 20270103)
local totals = store_totals(scores)
local mean = totals[1] / n
local variance = (totals[2] - n * mean * mean) / (n - 1)
print(string.format("pupils %d mean %.3f variance %.3f sd %.3f", n, mean, variance, math.sqrt(variance)))

local best, seen = mode_of(scores)
print(string.format("mode %d (seen %d times)", best, seen))

local sample = insertion_sort(every_nth(scores, 160))
print(string.format("sample %d lowest %.2f highest %.2f", #sample, sample[1], sample[#sample]))
for _, p in ipairs({ 5, 10, 25, 50, 75, 90, 95 }) do
  print(string.format("p%d %.2f", p, percentile(sample, p)))
end

local hist = store_histogram(scores, 10, 10)
local most = 0
for _, c in ipairs(hist) do if c > most then most = c end end
for b = 0, 9 do
  print(string.format("%d-%d %s %d", b * 10, b * 10 + 9, bar(hist[b + 1], most), hist[b + 1]))
end
