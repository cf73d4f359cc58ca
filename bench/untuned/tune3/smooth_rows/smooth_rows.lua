-- A grid of reals smoothed by a clamped 3x3 kernel, with statistics.
local function fmt(x) return string.format("%d", x) end
local function real(x) return string.format("%.6f", x) end

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_grid(h, w, seed)
  local g = {}
  local s = seed
  for r = 0, h - 1 do
    local row = {}
    for c = 0, w - 1 do
      s = next_seed(s)
      local v = (s / 2147483647) * 10
      if (r + c) % 7 == 0 then v = v + 25 end
      row[c + 1] = v
    end
    g[r + 1] = row
  end
  return g
end

local function clamp(i, lo, hi)
  if i < lo then return lo elseif i > hi then return hi else return i end
end

local function smooth(g, h, w)
  local out = {}
  for r = 1, h do
    local up = g[clamp(r - 1, 1, h)]
    local mid = g[r]
    local down = g[clamp(r + 1, 1, h)]
    local row = {}
    for c = 1, w do
      local l = clamp(c - 1, 1, w)
      local e = clamp(c + 1, 1, w)
      local top = up[l] + 2 * up[c] + up[e]
      local centre = 2 * mid[l] + 4 * mid[c] + 2 * mid[e]
      local bottom = down[l] + 2 * down[c] + down[e]
      row[c] = (top + centre + bottom) / 16
    end
    out[r] = row
  end
  return out
end

local function cells(g)
  local out = {}
  for r = 1, #g do
    local row = g[r]
    for c = 1, #row do out[#out + 1] = row[c] end
  end
  return out
end

local function insertion_sort(xs)
  for i = 2, #xs do
    local v = xs[i]
    local j = i - 1
    while j >= 1 and xs[j] > v do
      xs[j + 1] = xs[j]
      j = j - 1
    end
    xs[j + 1] = v
  end
  return xs
end

local function report(g, h, w, pass)
  local lo, hi = 1000000, -1000000
  for r = 1, h do
    local row = g[r]
    local sum = 0
    for c = 1, w do sum = sum + row[c] end
    if sum < lo then lo = sum end
    if sum > hi then hi = sum end
  end
  local xs = cells(g)
  local n = #xs
  local total = 0
  for i = 1, n do total = total + xs[i] end
  local mean = total / n
  local sq = 0
  for i = 1, n do
    local d = xs[i] - mean
    sq = sq + d * d
  end
  local dev = math.sqrt(sq / n)
  local sorted = insertion_sort(xs)
  local half = math.floor(n / 2)
  local median = (sorted[half] + sorted[half + 1]) / 2
  local p10 = sorted[math.floor(n * 10 / 100) + 1]
  local p90 = sorted[math.floor(n * 90 / 100) + 1]
  local low = sorted[1]
  local width = (sorted[n] - low) / 10
  local bins = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
  for i = 1, n do
    local k = math.floor((sorted[i] - low) / width)
    if k > 9 then k = 9 end
    bins[k + 1] = bins[k + 1] + 1
  end
  print("pass " .. fmt(pass) .. " rows " .. real(lo) .. " to " .. real(hi) .. " mean " .. real(mean) .. " dev " .. real(dev))
  print("  median " .. real(median) .. " p10 " .. real(p10) .. " p90 " .. real(p90))
  local line = "  bins"
  for k = 1, 10 do line = line .. " " .. fmt(bins[k]) end
  print(line)
end

local h, w = 60, 80
local g = make_grid(h, w, 12345)
report(g, h, w, 0)
for pass = 1, 1200 do
  g = smooth(g, h, w)
  if pass % 200 == 0 then report(g, h, w, pass) end
end
