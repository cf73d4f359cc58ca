-- Twin of main.tovu: the same readings, sort and report.
local PERCENTS = {1, 5, 25, 75, 95, 99}

local function next_seed(s) return (s * 16807.0) % 2147483647.0 end

local function make_readings(n, seed)
  local xs = {}
  local s = seed
  for i = 1, n do
    s = next_seed(s)
    local a = s / 2147483647
    s = next_seed(s)
    local b = s / 2147483647
    xs[i] = math.floor((a + b) * 50000) / 100
  end
  return xs
end

local function sort_numbers(xs)
  local stack = {1, #xs}
  local top = 2
  while top > 0 do
    local hi = stack[top]
    local lo = stack[top - 1]
    top = top - 2
    if lo < hi then
      -- the same middle as the zero-based program
      local pivot = xs[math.floor(((lo - 1) + (hi - 1)) / 2) + 1]
      local i, j = lo, hi
      while i <= j do
        while xs[i] < pivot do i = i + 1 end
        while xs[j] > pivot do j = j - 1 end
        if i <= j then
          xs[i], xs[j] = xs[j], xs[i]
          i = i + 1
          j = j - 1
        end
      end
      stack[top + 1] = lo
      stack[top + 2] = j
      stack[top + 3] = i
      stack[top + 4] = hi
      top = top + 4
    end
  end
  return xs
end

local function summarize(xs)
  local n = #xs
  local total = 0
  local lo, hi = xs[1], xs[1]
  for i = 1, n do
    local x = xs[i]
    total = total + x
    if x < lo then lo = x end
    if x > hi then hi = x end
  end
  local mean = total / n
  local dev = 0
  for i = 1, n do
    local d = xs[i] - mean
    dev = dev + d * d
  end
  return {n = n, mean = mean, sd = math.sqrt(dev / (n - 1)), lo = lo, hi = hi}
end

local function median_of(sorted)
  local n = #sorted
  local mid = math.floor(n / 2)
  if n % 2 == 0 then return (sorted[mid] + sorted[mid + 1]) / 2 end
  return sorted[mid + 1]
end

local function mode_of(xs)
  local counts = {}
  for k = 0, 1000 do counts[k] = 0 end
  for i = 1, #xs do
    local k = math.floor(xs[i])
    counts[k] = counts[k] + 1
  end
  local best = 0
  for k = 1, 1000 do
    if counts[k] > counts[best] then best = k end
  end
  return best, counts[best]
end

local function histogram(xs, lo, width, buckets)
  local counts = {}
  for b = 0, buckets - 1 do counts[b] = 0 end
  for i = 1, #xs do
    local b = math.min(math.floor((xs[i] - lo) / width), buckets - 1)
    counts[b] = counts[b] + 1
  end
  return counts
end

local function window_above(xs, w, level)
  local run, above, best = 0, 0, 0
  for i = 0, #xs - 1 do
    run = run + xs[i + 1]
    if i >= w then run = run - xs[i - w + 1] end
    if i >= w - 1 then
      if run / w > level then above = above + 1 end
      if run > best then best = run end
    end
  end
  return above, best / w
end

local function bar(count, most) return string.rep("#", math.floor(count * 40 / most)) end

local function report(station, seed)
  local xs = make_readings(250000, seed)
  local s = summarize(xs)
  print(string.format("station %d: n %d  mean %.3f  sd %.3f  min %.2f  max %.2f", station, s.n, s.mean, s.sd, s.lo, s.hi))
  local above, wbest = window_above(xs, 250, s.mean)
  print(string.format("windows of 250 above the mean: %d  highest window mean %.3f", above, wbest))
  local mk, mc = mode_of(xs)
  print(string.format("mode %d (%d readings)", mk, mc))
  local sorted = sort_numbers(xs)
  print(string.format("median %.2f", median_of(sorted)))
  local n = #sorted
  local ps = {}
  for idx, p in ipairs(PERCENTS) do
    ps[idx] = string.format("p%d %.2f", p, sorted[math.ceil(p * n / 100)])
  end
  print(table.concat(ps, "  "))
  local counts = histogram(sorted, 0, 50, 20)
  local most = 1
  for k = 0, 19 do if counts[k] > most then most = counts[k] end end
  for k = 0, 19 do
    local label = string.format("%d-%d", k * 50, k * 50 + 50)
    print(label .. string.rep(" ", 9 - #label) .. string.format("%d ", counts[k]) .. bar(counts[k], most))
  end
  local ordered = true
  for i = 2, n do
    if sorted[i - 1] > sorted[i] then ordered = false end
  end
  print("sorted: " .. tostring(ordered))
end

for station = 0, 7 do
  report(station, 12345 + station * 7919)
end
