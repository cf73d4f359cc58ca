-- Summary of a batch of measurements (see main.tovu).

local function lcg(s) return (s * 48271) % 2147483647 end

local function make_data(n, seed)
  local data = {}
  local s = seed
  for i = 1, n do
    s = lcg(s)
    data[#data + 1] = (s % 1000000) / 1000
  end
  return data
end

local function sort_numbers(a)
  local n = #a
  local src = a
  local tmp = {}
  for i = 1, n do tmp[i] = 0 end
  local width = 1
  while width < n do
    local left = 0
    while left < n do
      local mid = math.min(left + width, n)
      local right = math.min(left + width + width, n)
      local i, j, k = left, mid, left
      while i < mid and j < right do
        if src[i + 1] <= src[j + 1] then
          tmp[k + 1] = src[i + 1]
          i = i + 1
        else
          tmp[k + 1] = src[j + 1]
          j = j + 1
        end
        k = k + 1
      end
      while i < mid do
        tmp[k + 1] = src[i + 1]
        i = i + 1
        k = k + 1
      end
      while j < right do
        tmp[k + 1] = src[j + 1]
        j = j + 1
        k = k + 1
      end
      left = left + width + width
    end
    src, tmp = tmp, src
    width = width * 2
  end
  return src
end

local function percentile(sorted, p)
  local idx = math.floor(p * (#sorted - 1) / 100)
  return sorted[idx + 1]
end

local function fmt(x, d)
  return string.format("%." .. d .. "f", x)
end

local n = 600000
local data = make_data(n, 12345)
local sum = 0
for i = 1, n do sum = sum + data[i] end
local mean = sum / n
local var = 0
for i = 1, n do
  local d = data[i] - mean
  var = var + d * d
end
local sd = math.sqrt(var / (n - 1))
print("count " .. n .. " mean " .. fmt(mean, 4) .. " sd " .. fmt(sd, 4))

local sorted = sort_numbers(data)
local ok = true
for i = 2, n do
  if sorted[i - 1] > sorted[i] then ok = false end
end
print("sorted " .. tostring(ok) .. " min " .. fmt(sorted[1], 3) .. " max " .. fmt(sorted[n], 3))
local ps = {1, 5, 25, 50, 75, 95, 99}
for k = 1, #ps do
  print("p" .. ps[k] .. " = " .. fmt(percentile(sorted, ps[k]), 3))
end

local nbins = 16
local lo = sorted[1]
local hi = sorted[n]
local step = (hi - lo) / nbins
local bins = {}
for b = 1, nbins do bins[b] = 0 end
for i = 1, n do
  local b = math.floor((sorted[i] - lo) / step)
  if b >= nbins then b = nbins - 1 end
  bins[b + 1] = bins[b + 1] + 1
end
local biggest = 0
for b = 1, nbins do
  if bins[b] > biggest then biggest = bins[b] end
end
for b = 0, nbins - 1 do
  local bar = ""
  local w = math.floor(bins[b + 1] * 50 / biggest)
  for c = 1, w do bar = bar .. "#" end
  print(fmt(lo + b * step, 1) .. " | " .. bar .. " " .. bins[b + 1])
end
