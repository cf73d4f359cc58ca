-- Moments of generated numbers: the same steps as main.tovu.

local function next_seed(s) return (s * 48271) % 2147483647 end

local function make_sample(n, seed)
  local out = {}
  local s = seed
  for i = 1, n do
    s = next_seed(s)
    local u = s / 2147483647
    s = next_seed(s)
    local v = s / 2147483647
    out[i] = 10 + 40 * u + 30 * v * v
  end
  return out
end

local function squared(x, m) return (x - m) ^ 2 end

local function summarize(xs)
  local n = #xs
  local total, logs = 0, 0
  for i = 1, n do
    total = total + xs[i]
    logs = logs + math.log(xs[i])
  end
  local mean = total / n
  local second = 0
  for i = 1, n do second = second + squared(xs[i], mean) end
  local sd = math.sqrt(second / n)
  local cubes, fourths = {}, {}
  for i = 1, n do cubes[i] = ((xs[i] - mean) / sd) ^ 3 end
  for i = 1, n do fourths[i] = ((xs[i] - mean) / sd) ^ 4 end
  local third, fourth = 0, 0
  for i = 1, n do
    third = third + cubes[i]
    fourth = fourth + fourths[i]
  end
  return {count = n, mean = mean, sd = sd, skew = third / n, kurt = fourth / n - 3, geo = math.exp(logs / n)}
end

local function band_of(z)
  if math.abs(z) < 0.5 then return "middle" elseif math.abs(z) > 2 then return "far"
  elseif z < 0 then return "low" else return "high" end
end

local function merge_into(dst, src, lo, mid, hi)
  local i, j = lo, mid
  while i < mid and j < hi do
    if src[i + 1] <= src[j + 1] then dst[#dst + 1] = src[i + 1]; i = i + 1
    else dst[#dst + 1] = src[j + 1]; j = j + 1 end
  end
  while i < mid do dst[#dst + 1] = src[i + 1]; i = i + 1 end
  while j < hi do dst[#dst + 1] = src[j + 1]; j = j + 1 end
  return dst
end

local function sorted_copy(xs)
  local n = #xs
  local src = xs
  local width = 1
  while width < n do
    local dst = {}
    local lo = 0
    while lo < n do
      dst = merge_into(dst, src, lo, math.min(lo + width, n), math.min(lo + 2 * width, n))
      lo = lo + 2 * width
    end
    src = dst
    width = width * 2
  end
  return src
end

local function report(name, seed)
  local xs = make_sample(600000, seed)
  local s = summarize(xs)
  print(string.format("%s n %d mean %.4f sd %.4f skew %.4f kurt %.4f geo %.4f", name, s.count, s.mean, s.sd, s.skew, s.kurt, s.geo))
  local counts = {low = 0, middle = 0, high = 0, far = 0}
  for i = 1, s.count do
    local b = band_of((xs[i] - s.mean) / s.sd)
    counts[b] = counts[b] + 1
  end
  print(string.format("%s bands low %d middle %d high %d far %d", name, counts.low, counts.middle, counts.high, counts.far))
  local sorted = sorted_copy(xs)
  local parts = {}
  for k, q in ipairs({0.1, 0.5, 0.9, 0.999}) do parts[k] = string.format("%.3f", sorted[math.floor(q * (s.count - 1)) + 1]) end
  print(name .. " quantiles " .. table.concat(parts, " "))
  return s.mean
end

local a = report("first", 99991)
local b = report("second", 31337)
print(string.format("difference %.4f", a - b))
