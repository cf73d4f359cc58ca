-- Readings sorted by a merge of runs: runs of sixteen by insertion, then
-- merged in pairs into new lists, pass after pass.
local function nxt(s) return (s * 16807) % 2147483647 end

local function readings(n, seed)
  local out, s = {}, seed
  for i = 1, n do s = nxt(s); out[i] = (s % 100000) / 10 end
  return out
end

local function sort_runs(xs, w)
  local out = {}
  local lo = 1
  while lo <= #xs do
    local hi = math.min(lo + w - 1, #xs)
    local run = {}
    for i = lo, hi do
      local v = xs[i]
      run[#run + 1] = v
      local j = #run
      while j > 1 and run[j - 1] > v do run[j] = run[j - 1]; j = j - 1 end
      run[j] = v
    end
    for k = 1, #run do out[#out + 1] = run[k] end
    lo = hi + 1
  end
  return out
end

local function merge_pass(xs, w)
  local out, n, lo = {}, #xs, 1
  while lo <= n do
    local mid = math.min(lo + w, n + 1)
    local hi = math.min(lo + 2 * w, n + 1)
    local i, j = lo, mid
    while i < mid and j < hi do
      if xs[j] < xs[i] then out[#out + 1] = xs[j]; j = j + 1
      else out[#out + 1] = xs[i]; i = i + 1 end
    end
    while i < mid do out[#out + 1] = xs[i]; i = i + 1 end
    while j < hi do out[#out + 1] = xs[j]; j = j + 1 end
    lo = hi
  end
  return out
end

local function sorted(xs)
  local w = 16
  local ys = sort_runs(xs, w)
  while w < #ys do ys = merge_pass(ys, w); w = w * 2 end
  return ys
end

local function num(x)
  if x == math.floor(x) then return string.format("%d", x) end
  return string.format("%.1f", x)
end

for round = 0, 2 do
  local xs = readings(150000, 1000 + round)
  local ys = sorted(xs)
  local n = #ys
  local bad = 0
  for i = 2, n do if ys[i - 1] > ys[i] then bad = bad + 1 end end
  local sum = 0
  for i = 1, n do sum = sum + ys[i] end
  print("round " .. round .. ": min " .. num(ys[1]) .. " median " .. num(ys[math.floor(n / 2) + 1]) ..
        " p90 " .. num(ys[math.floor(n * 9 / 10) + 1]) .. " max " .. num(ys[n]) .. " out of order " .. bad ..
        " mean " .. string.format("%.3f", sum / n))
end
