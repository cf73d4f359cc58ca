-- A bus network: lines run through stops, and a search over lines finds
-- the fewest rides (so the fewest transfers) between two stops.

local STREETS = {"Mill", "Oak", "Church", "Station", "Park", "Bridge", "High", "Market", "Castle", "River"}

local function next_rand(s) return (s * 16807) % 2147483647 end

local function stop_name(s)
  return string.format("%s St %d", STREETS[s % #STREETS + 1], math.floor(s / #STREETS))
end

-- Lines and stops are numbered from 0.
local function build_lines(n_lines, n_stops, seed)
  local lines = {}
  for k = 0, n_lines - 1 do
    seed = next_rand(seed)
    local length = 8 + seed % 18
    seed = next_rand(seed)
    local cur = seed % n_stops
    local stops = {cur}
    while #stops < length do
      seed = next_rand(seed)
      if seed % 10 == 0 then cur = seed % n_stops else cur = (cur + 1 + seed % 9) % n_stops end
      stops[#stops + 1] = cur
    end
    lines[k] = {name = string.format("L%d", k), stops = stops}
  end
  return lines, seed
end

local function lines_by_stop(lines, n_lines, n_stops)
  local by_stop = {}
  for s = 0, n_stops - 1 do by_stop[s] = {} end
  for k = 0, n_lines - 1 do
    for _, s in ipairs(lines[k].stops) do
      local t = by_stop[s]
      t[#t + 1] = k
    end
  end
  return by_stop
end

-- The lines ridden from a to b, fewest first found; empty when b cannot be reached.
local function fewest_rides(lines, n_lines, by_stop, a, b)
  local seen, came = {}, {}
  for l = 0, n_lines - 1 do seen[l] = false; came[l] = -1 end
  local queue = {}
  for _, l in ipairs(by_stop[a]) do
    if not seen[l] then
      seen[l] = true
      queue[#queue + 1] = l
    end
  end
  local head = 1
  while head <= #queue do
    local l = queue[head]
    local found = false
    for _, s in ipairs(lines[l].stops) do
      if s == b then found = true; break end
    end
    if found then
      local path = {}
      local cur = l
      while cur >= 0 do
        path[#path + 1] = cur
        cur = came[cur]
      end
      return path
    end
    for _, s in ipairs(lines[l].stops) do
      for _, o in ipairs(by_stop[s]) do
        if not seen[o] then
          seen[o] = true
          came[o] = l
          queue[#queue + 1] = o
        end
      end
    end
    head = head + 1
  end
  return {}
end

local n_stops, n_lines = 1500, 220
local lines, seed = build_lines(n_lines, n_stops, 777)
local by_stop = lines_by_stop(lines, n_lines, n_stops)
local busiest = 0
for s = 1, n_stops - 1 do
  if #by_stop[s] > #by_stop[busiest] then busiest = s end
end
print(string.format("lines %d, busiest stop %s on %d lines", n_lines, stop_name(busiest), #by_stop[busiest]))
local hist = {}
for t = 0, 11 do hist[t] = 0 end
local unreachable = 0
for q = 0, 5999 do
  seed = next_rand(seed)
  local a = seed % n_stops
  seed = next_rand(seed)
  local b = seed % n_stops
  local path = fewest_rides(lines, n_lines, by_stop, a, b)
  if #path == 0 then
    unreachable = unreachable + 1
  else
    hist[#path - 1] = hist[#path - 1] + 1
  end
  if q < 6 then
    local via = ""
    for k = #path, 1, -1 do via = via .. " " .. lines[path[k]].name end
    print(string.format("%s -> %s: %d transfers via%s", stop_name(a), stop_name(b), #path - 1, via))
  end
end
for t = 0, 11 do
  if hist[t] > 0 then print(string.format("%d transfers: %d", t, hist[t])) end
end
print(string.format("unreachable %d", unreachable))
