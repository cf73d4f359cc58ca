-- Number statistics over 600,000 generated readings, written the way one
-- would in a language with objects: helpers that answer tables, a
-- bottom-up merge sort that builds each pass anew, report lines joined.
local function str(x)
  if x == math.floor(x) and math.abs(x) < 1e15 then return string.format("%d", x) end
  return string.format("%.14g", x)
end

local function next_draw(rng)
  local s = (rng.seed * 16807.0) % 2147483647.0
  return {value = s / 2147483647.0, rng = {seed = s}}
end

local function reading(rng)
  local a = next_draw(rng)
  local b = next_draw(a.rng)
  local c = next_draw(b.rng)
  local v = math.floor((a.value + b.value + c.value) / 3 * 10000) / 100
  return {value = v, rng = c.rng}
end

local function generate(n, seed)
  local xs = {}
  local rng = {seed = seed}
  for i = 1, n do
    local d = reading(rng)
    xs[#xs + 1] = d.value
    rng = d.rng
  end
  return xs
end

local function summarize(xs)
  local n = #xs
  local total = 0.0
  local lo, hi = xs[1], xs[1]
  for i = 1, n do
    total = total + xs[i]
    lo = math.min(lo, xs[i])
    hi = math.max(hi, xs[i])
  end
  local mean = total / n
  local sq = 0.0
  for i = 1, n do
    local d = xs[i] - mean
    sq = sq + d * d
  end
  return {count = n, mean = mean, sd = math.sqrt(sq / n), lo = lo, hi = hi}
end

-- Runs are 0-based half-open [lo, mid) and [mid, hi), as in the tovu version.
local function merge_runs(xs, lo, mid, hi, out)
  local i, j = lo, mid
  while i < mid or j < hi do
    if i < mid and j < hi then
      if xs[i + 1] <= xs[j + 1] then
        out[#out + 1] = xs[i + 1]; i = i + 1
      else
        out[#out + 1] = xs[j + 1]; j = j + 1
      end
    elseif i < mid then
      out[#out + 1] = xs[i + 1]; i = i + 1
    else
      out[#out + 1] = xs[j + 1]; j = j + 1
    end
  end
  return out
end

local function merge_sort(xs)
  local n = #xs
  local width = 1
  while width < n do
    local out = {}
    local lo = 0
    while lo < n do
      local mid = math.min(lo + width, n)
      local hi = math.min(lo + 2 * width, n)
      out = merge_runs(xs, lo, mid, hi, out)
      lo = hi
    end
    xs = out
    width = width * 2
  end
  return xs
end

local function quantile(sorted, p)
  local pos = p * (#sorted - 1)
  local k = math.floor(pos)
  local frac = pos - k
  local v = sorted[k + 1]
  if k + 1 < #sorted then v = v + (sorted[k + 2] - v) * frac end
  return {p = p, value = v}
end

local function histogram(sorted, bins)
  local width = math.floor(100 / bins)
  local result = {}
  local i = 0
  for b = 0, bins - 1 do
    local top = (b + 1) * width
    local count = 0
    while i < #sorted and sorted[i + 1] < top do
      count = count + 1; i = i + 1
    end
    result[#result + 1] = {lo = b * width, hi = top, count = count}
  end
  return result
end

local function bar(count, most)
  local s = ""
  local n = math.floor(count * 50 / most)
  for k = 1, n do s = s .. "#" end
  return s
end

local function describe(s)
  return "count " .. str(s.count) .. ", mean " .. string.format("%.3f", s.mean) .. ", sd " .. string.format("%.3f", s.sd) .. ", min " .. str(s.lo) .. ", max " .. str(s.hi)
end

local xs = generate(600000, 12345)
local s = summarize(xs)
print(describe(s))
local sorted = merge_sort(xs)
print("first " .. str(sorted[1]) .. ", last " .. str(sorted[#sorted]))
local ok_order = true
for i = 2, #sorted do
  if sorted[i - 1] > sorted[i] then ok_order = false end
end
print("sorted: " .. tostring(ok_order))
for _, p in ipairs({0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 0.99}) do
  local q = quantile(sorted, p)
  print("q" .. str(q.p * 100) .. " = " .. string.format("%.2f", q.value))
end
local bins = histogram(sorted, 20)
local most = 0
for j = 1, #bins do most = math.max(most, bins[j].count) end
for j = 1, #bins do
  local bn = bins[j]
  print(str(bn.lo) .. "-" .. str(bn.hi) .. " | " .. bar(bn.count, most) .. " " .. str(bn.count))
end
