-- Statistics of generated numbers: the same steps as main.tovu.

local function next_seed(s) return (s * 16807) % 2147483647 end

local function sample(count, seed)
  local out = {}
  local s = seed
  for i = 1, count do
    s = next_seed(s)
    local x = s % 1000000
    s = next_seed(s)
    local y = s % 1000000
    s = next_seed(s)
    local z = s % 1000000
    out[i] = (x + y + z) / 20000
  end
  return out
end

local function sort_numbers(xs)
  local n = #xs
  local src = xs
  local width = 1
  while width < n do
    local dst = {}
    local d = 0
    local lo = 0
    while lo < n do
      local mid = math.min(lo + width, n)
      local hi = math.min(lo + width + width, n)
      local i, j = lo, mid
      while i < mid and j < hi do
        if src[j + 1] < src[i + 1] then
          d = d + 1; dst[d] = src[j + 1]; j = j + 1
        else
          d = d + 1; dst[d] = src[i + 1]; i = i + 1
        end
      end
      while i < mid do d = d + 1; dst[d] = src[i + 1]; i = i + 1 end
      while j < hi do d = d + 1; dst[d] = src[j + 1]; j = j + 1 end
      lo = hi
    end
    src = dst
    width = width + width
  end
  return src
end

local function quantile(sorted, q)
  local pos = q * (#sorted - 1)
  local at = math.floor(pos)
  if at + 1 < #sorted then
    return sorted[at + 1] + (sorted[at + 2] - sorted[at + 1]) * (pos - at)
  else
    return sorted[at + 1]
  end
end

local function bucket_of(x, lo, width, bins) return math.min(math.floor((x - lo) / width), bins - 1) end

local function bar_of(count, most)
  local bar = ""
  local size = math.floor(count * 40 / most)
  for k = 1, size do bar = bar .. "*" end
  return bar
end

local store = {}

local function describe(name, xs)
  store[name .. ".sum"] = 0
  store[name .. ".squares"] = 0
  for _, x in ipairs(xs) do
    store[name .. ".sum"] = store[name .. ".sum"] + x
    store[name .. ".squares"] = store[name .. ".squares"] + x * x
  end
  local n = #xs
  local mean = store[name .. ".sum"] / n
  local raw = math.sqrt(store[name .. ".squares"] / n - mean * mean)
  local distances = {}
  for i, x in ipairs(xs) do distances[i] = (x - mean) * (x - mean) end
  local spread = 0
  for i = 1, n do spread = spread + distances[i] end
  local mn, mx = xs[1], xs[1]
  for i = 2, n do
    if xs[i] < mn then mn = xs[i] end
    if xs[i] > mx then mx = xs[i] end
  end
  print(string.format("%s: n %d mean %.4f sd %.4f sd2 %.4f min %.3f max %.3f", name, n, mean, raw, math.sqrt(spread / n), mn, mx))

  local sorted = sort_numbers(xs)
  local parts = {}
  for k, q in ipairs({0.05, 0.25, 0.5, 0.75, 0.95}) do parts[k] = string.format("%.3f", quantile(sorted, q)) end
  print(string.format("%s: quantiles %s", name, table.concat(parts, " ")))

  local lo = sorted[1]
  local bins = 16
  local width = (sorted[n] - lo) / bins
  local counts = {}
  for b = 0, bins - 1 do counts[b] = 0 end
  for i = 1, n do
    local k = bucket_of(sorted[i], lo, width, bins)
    counts[k] = counts[k] + 1
  end
  local most = 1
  for b = 0, bins - 1 do if counts[b] > most then most = counts[b] end end
  for b = 0, bins - 1 do
    print(string.format("%.1f-%.1f %s %d", lo + b * width, lo + (b + 1) * width, bar_of(counts[b], most), counts[b]))
  end
  return sorted[math.floor(n / 2) + 1]
end

local a = describe("north", sample(600000, 12345))
local b = describe("south", sample(600000, 67890))
print(string.format("medians %.3f %.3f", a, b))
