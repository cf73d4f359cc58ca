-- A day of log lines made up by a random sequence, then read back.
local function nxt(s) return (s * 16807) % 2147483647 end
local function two(n) if n < 10 then return "0" .. string.format("%d", n) else return string.format("%d", n) end end
local function fmt(x) return string.format("%d", x) end

local function make_lines(n)
  local levels = {"INFO", "INFO", "INFO", "WARN", "ERROR", "DEBUG", "DEBUG"}
  local topics = {"disk", "net", "cpu", "mem", "fan", "db", "queue"}
  local out = {}
  local seed, clock = 12345, 0
  for i = 1, n do
    seed = nxt(seed)
    clock = clock + seed % 3
    local h = math.floor(clock / 3600) % 24
    local m = math.floor(clock / 60) % 60
    local sec = clock % 60
    local level = levels[seed % 7 + 1]
    seed = nxt(seed)
    local host = "host" .. fmt(seed % 23)
    local topic = topics[math.floor(seed / 23) % 7 + 1]
    local v = math.floor(seed / 161) % 1000
    out[#out + 1] = two(h) .. ":" .. two(m) .. ":" .. two(sec) .. " " .. level .. " " .. host .. " " .. topic .. " " .. fmt(v)
  end
  return out
end

local function split(s, sep)
  local parts, start = {}, 1
  while true do
    local i = string.find(s, sep, start, true)
    if not i then parts[#parts + 1] = string.sub(s, start); return parts end
    parts[#parts + 1] = string.sub(s, start, i - 1)
    start = i + 1
  end
end

local function pad(t, w) return t .. string.rep(" ", w - #t) end

local lines = make_lines(150000)
local stats, index = {}, {}
local hours = {}
for b = 0, 23 do hours[b] = 0 end
local errors = 0
for i = 1, #lines do
  local parts = split(lines[i], " ")
  local t = parts[1]
  local secs = tonumber(string.sub(t, 1, 2)) * 3600 + tonumber(string.sub(t, 4, 5)) * 60 + tonumber(string.sub(t, 7, 8))
  local hour = math.floor(secs / 3600)
  hours[hour] = hours[hour] + 1
  local level = parts[2]
  if level == "ERROR" then errors = errors + 1 end
  if level ~= "DEBUG" then
    local key = parts[3] .. "/" .. level .. "/" .. parts[4]
    local v = tonumber(parts[5])
    local s = index[key]
    if not s then
      s = {key = key, count = 1, total = v, worst = v}
      index[key] = s
      stats[#stats + 1] = s
    else
      s.count = s.count + 1
      s.total = s.total + v
      if v > s.worst then s.worst = v end
    end
  end
end
for i = 2, #stats do
  local cur = stats[i]
  local j = i - 1
  while j >= 1 and (stats[j].worst < cur.worst or (stats[j].worst == cur.worst and stats[j].total < cur.total)) do
    stats[j + 1] = stats[j]
    j = j - 1
  end
  stats[j + 1] = cur
end
print(fmt(#lines) .. " lines, " .. fmt(errors) .. " errors, " .. fmt(#stats) .. " keys")
for k = 1, 12 do
  local s = stats[k]
  print(pad(s.key, 24) .. " " .. fmt(s.count) .. " " .. fmt(s.total) .. " " .. fmt(s.worst))
end
local busiest = 0
for b = 0, 23 do if hours[b] > hours[busiest] then busiest = b end end
print("busiest hour " .. two(busiest) .. " with " .. fmt(hours[busiest]) .. " lines")
local total = 0
for _, s in ipairs(stats) do total = total + s.total * s.count % 97 end
print("check " .. fmt(total))
