-- A year of hourly temperatures for a few towns as lines of text (see main.tovu).

local function next_seed(s) return (s * 69621) % 2147483647 end

local function num_text(x) return string.format("%.14g", x) end

local function make_lines(towns, days, seed)
  local lines = {}
  local s = seed
  for t = 0, #towns - 1 do
    for d = 0, days - 1 do
      for h = 0, 23 do
        s = next_seed(s)
        local noise = (s % 800) / 100
        local season = 10 * math.sin(d * 6.2831853 / 365)
        local daily = 4 * math.sin((h - 9) * 6.2831853 / 24)
        local temp = math.floor((t * 2 + season + daily + noise) * 10) / 10
        lines[#lines + 1] = towns[t + 1] .. "," .. d .. "," .. h .. "," .. num_text(temp)
      end
    end
  end
  return lines
end

local function split(text, sep)
  local out = {}
  local start = 1
  while true do
    local a, b = string.find(text, sep, start, true)
    if not a then out[#out + 1] = string.sub(text, start); break end
    out[#out + 1] = string.sub(text, start, a - 1)
    start = b + 1
  end
  return out
end

local store = {}

local function parse_temps(text, town)
  local key = "temps_" .. town
  store[key] = {}
  for _, line in ipairs(split(text, "\n")) do
    local parts = split(line, ",")
    if parts[1] == town then local l = store[key]; l[#l + 1] = tonumber(parts[4]) end
  end
  local out = {}
  local l = store[key]
  for i = 1, #l do out[#out + 1] = l[i] end
  return out
end

local function merge_runs(a, b)
  local out = {}
  local i, j = 1, 1
  while i <= #a or j <= #b do
    if j > #b then out[#out + 1] = a[i]; i = i + 1
    elseif i > #a then out[#out + 1] = b[j]; j = j + 1
    elseif a[i] <= b[j] then out[#out + 1] = a[i]; i = i + 1
    else out[#out + 1] = b[j]; j = j + 1 end
  end
  return out
end

local function sort_values(xs)
  local runs = {}
  for i = 1, #xs do runs[i] = { xs[i] } end
  while #runs > 1 do
    local nxt = {}
    local k = 1
    while k <= #runs do
      if k + 1 <= #runs then nxt[#nxt + 1] = merge_runs(runs[k], runs[k + 1])
      else nxt[#nxt + 1] = runs[k] end
      k = k + 2
    end
    runs = nxt
  end
  return runs[1]
end

local function utf8len(t) return #t end  -- every text here is ASCII

local function pad(text, width)
  local t = tostring(text)
  local n = width - utf8len(t)
  if n < 0 then n = 0 end
  return t .. string.rep(" ", n)
end

local function daily_highs(temps)
  local highs = {}
  local d = 0
  while d * 24 < #temps do
    local best = temps[d * 24 + 1]
    for h = 1, 23 do best = math.max(best, temps[d * 24 + h + 1]) end
    highs[#highs + 1] = best
    d = d + 1
  end
  return highs
end

local function at_percent(sorted, p)
  return sorted[math.floor(p / 100 * (#sorted - 1)) + 1]
end

local function list_max(xs)
  local m = xs[1]
  for i = 2, #xs do if xs[i] > m then m = xs[i] end end
  return m
end

local towns = { "Oslo", "Bergen", "Tromso", "Bodo", "Alta", "Narvik", "Molde", "Hamar" }
local text = table.concat(make_lines(towns, 365, 99), "\n")
print("text of " .. #split(text, "\n") .. " lines")
local buckets, degrees = {}, {}
for b = 1, 20 do buckets[b] = 0 end
for b = 1, 60 do degrees[b] = 0 end
print(pad("town", 8) .. pad("mean", 8) .. pad("sd", 8) .. pad("p10", 8) .. pad("median", 8) .. pad("p90", 8) .. "warmest day")
local counts = {}
for _, town in ipairs(towns) do
  local temps = parse_temps(text, town)
  local total = 0
  for i = 1, #temps do total = total + temps[i] end
  local mean = total / #temps
  local spread = 0
  for i = 1, #temps do spread = spread + (temps[i] - mean) * (temps[i] - mean) end
  local sd = math.sqrt(spread / #temps)
  local sorted = sort_values(temps)
  local highs = daily_highs(temps)
  print(pad(town, 8) .. pad(string.format("%.2f", mean), 8) .. pad(string.format("%.2f", sd), 8)
    .. pad(string.format("%.1f", at_percent(sorted, 10)), 8) .. pad(string.format("%.1f", at_percent(sorted, 50)), 8)
    .. pad(string.format("%.1f", at_percent(sorted, 90)), 8) .. string.format("%.1f", list_max(highs)))
  counts[town] = #temps
end
for _, town in ipairs(towns) do
  local temps = parse_temps(text, town)
  print(town .. " hours " .. counts[town] .. " parsed again " .. #temps)
end
local all = parse_temps(text, "Oslo")
for i = 1, #all do
  local b = math.min(19, math.max(0, math.floor((all[i] + 10) / 2)))
  buckets[b + 1] = buckets[b + 1] + 1
  local k = math.min(59, math.max(0, math.floor(all[i]) + 10))
  degrees[k + 1] = degrees[k + 1] + 1
end
for b = 0, 19 do
  if buckets[b + 1] > 0 then
    print(pad(string.format("%d..%d", b * 2 - 10, b * 2 - 8), 8) .. string.rep("=", math.floor(buckets[b + 1] / 20)) .. " " .. buckets[b + 1])
  end
end
local best = 0
for k = 1, 59 do if degrees[k + 1] > degrees[best + 1] then best = k end end
print("mode of Oslo's whole degrees: " .. (best - 10) .. " (" .. degrees[best + 1] .. " hours)")
