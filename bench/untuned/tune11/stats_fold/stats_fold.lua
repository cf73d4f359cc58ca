-- Statistics of generated numbers: the same steps as main.tovu.

local function fmt(x) return string.format("%.14g", x) end

local function draw(seed)
  local s = (seed * 16807) % 2147483647
  local t = (s * 16807) % 2147483647
  return { seed = t, value = (s % 10000 + t % 10000) / 100 }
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

local function generate(n, seed)
  local xs = {}
  for i = 0, n - 1 do xs[i] = 0 end
  local s = seed
  local i = 0
  while i < n do
    local d = draw(s)
    xs[i] = d.value
    s = d.seed
    i = i + 1
  end
  return xs
end

local function sort_numbers(xs, n)
  local src = {}
  for i = 0, n - 1 do src[i] = xs[i] end
  local dst = {}
  for i = 0, n - 1 do dst[i] = 0 end
  local width = 1
  while width < n do
    local lo = 0
    while lo < n do
      local mid = (lo + width < n) and (lo + width) or n
      local hi = (lo + width * 2 < n) and (lo + width * 2) or n
      local i, j, k = lo, mid, lo
      while k < hi do
        local take_left
        if i < mid then
          if j < hi then take_left = src[i] <= src[j] else take_left = true end
        else
          take_left = false
        end
        if take_left then
          dst[k] = src[i]; i = i + 1
        else
          dst[k] = src[j]; j = j + 1
        end
        k = k + 1
      end
      lo = lo + width * 2
    end
    src, dst = dst, src
    width = width * 2
  end
  return src
end

local function bar(ch, n)
  local out = ""
  local i = 0
  while i < n do
    out = out .. ch
    i = i + 1
  end
  return out
end

local function rounded(x, places)
  local scale = 1
  for _ = 1, places do scale = scale * 10 end
  return math.floor(x * scale + 0.5) / scale
end

local function report(n, seed)
  local xs = generate(n, seed)
  local total = fold(xs, n, 0, function(acc, x) return acc + x end)
  local mean = total / n
  local squares = fold(xs, n, 0, function(acc, x) return acc + (x - mean) * (x - mean) end)
  local deviation = math.sqrt(squares / n)
  local smallest = fold(xs, n, xs[0], function(acc, x) if x < acc then return x else return acc end end)
  local largest = fold(xs, n, xs[0], function(acc, x) if x > acc then return x else return acc end end)
  print("seed " .. fmt(seed) .. ": n=" .. fmt(n) .. " mean=" .. fmt(rounded(mean, 4)) .. " sd=" .. fmt(rounded(deviation, 4)))
  print("  range " .. fmt(smallest) .. " .. " .. fmt(largest))

  local sorted = sort_numbers(xs, n)
  local qs = { 0.05, 0.25, 0.5, 0.75, 0.95 }
  local line = "  quantiles"
  for q = 1, #qs do
    local at = math.floor(qs[q] * (n - 1))
    line = line .. " " .. fmt(qs[q]) .. ":" .. fmt(sorted[at])
  end
  print(line)

  local bins = 12
  local counts = {}
  for i = 0, bins - 1 do counts[i] = 0 end
  local step = (largest - smallest) / bins
  for i = 0, n - 1 do
    local b = math.floor((sorted[i] - smallest) / step)
    if b >= bins then b = bins - 1 end
    counts[b] = counts[b] + 1
  end
  local tallest = fold(counts, bins, 0, function(acc, c) if c > acc then return c else return acc end end)
  for b = 0, bins - 1 do
    local from = smallest + b * step
    print("  " .. fmt(rounded(from, 2)) .. " " .. bar("*", math.floor(counts[b] * 40 / tallest)) .. " " .. fmt(counts[b]))
  end
  return total
end

local grand = 0
local seeds = { 12345, 2027, 99991 }
for r = 1, #seeds do
  grand = grand + report(600000, seeds[r])
end
print("grand total " .. fmt(rounded(grand, 2)))
