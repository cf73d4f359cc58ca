-- A meeting-room scheduler: each day a list of meeting requests is sorted
-- by start time and every meeting gets the first room that is free by then,
-- opening a new room when none is. The report gives rooms, busy minutes,
-- team clashes and how evenly the rooms were used.

local function next_seed(s) return (s * 16807) % 2147483647 end

-- The requests of one day; returns the meetings and the seed.
local function day_requests(count, seed)
  local s = seed
  local out = {}
  for id = 0, count - 1 do
    s = next_seed(s)
    local start = 480 + s % 600
    s = next_seed(s)
    local length = 15 * (1 + s % 8)
    local team = math.floor(s / 8) % 6
    out[#out + 1] = { id = id, team = team, start = start, stop = start + length }
  end
  return out, s
end

local function sort_key(m) return m.start * 100000 + m.id end

-- Quicksort on start time, ties by request number.
local function sort_meetings(ms)
  if #ms <= 1 then return ms end
  local pivot = sort_key(ms[1])
  local before, after = {}, {}
  for i = 2, #ms do
    local m = ms[i]
    local k = sort_key(m)
    if k < pivot then before[#before + 1] = m
    elseif k > pivot then after[#after + 1] = m end
  end
  local out = sort_meetings(before)
  out[#out + 1] = ms[1]
  for _, m in ipairs(sort_meetings(after)) do out[#out + 1] = m end
  return out
end

-- First room whose last meeting ends by the start, else a new one.
local function book(room_ends, m)
  for r = 1, #room_ends do
    if room_ends[r] <= m.start then return r, false end
  end
  return #room_ends + 1, true
end

-- Minutes covered by at least one meeting of a sorted day.
local function busy_minutes(sorted)
  local total = 0
  local lo, hi = sorted[1].start, sorted[1].stop
  for i = 2, #sorted do
    local m = sorted[i]
    if m.start > hi then
      total = total + hi - lo
      lo, hi = m.start, m.stop
    else
      hi = math.max(hi, m.stop)
    end
  end
  return total + hi - lo
end

local function spread(counts)
  local most, least = counts[1], counts[1]
  for _, c in ipairs(counts) do
    if c > most then most = c end
    if c < least then least = c end
  end
  return most - least
end

local days, per_day = 1000, 200
local seed = 99991
local rooms_total, rooms_most, busy_total, clashes = 0, 0, 0, 0
local opened, reused, spread_total, checksum = 0, 0, 0, 0
local team_minutes = { [0] = 0, 0, 0, 0, 0, 0 }
for day = 1, days do
  local requests
  requests, seed = day_requests(per_day, seed)
  local sorted = sort_meetings(requests)
  local room_ends, room_uses = {}, {}
  local team_last = { [0] = 0, 0, 0, 0, 0, 0 }
  for _, m in ipairs(sorted) do
    local room, is_new = book(room_ends, m)
    room_ends[room] = m.stop
    if is_new then
      room_uses[room] = 1
      opened = opened + 1
    else
      room_uses[room] = room_uses[room] + 1
      reused = reused + 1
    end
    if m.start < team_last[m.team] then clashes = clashes + 1 end
    team_last[m.team] = math.max(team_last[m.team], m.stop)
    team_minutes[m.team] = team_minutes[m.team] + m.stop - m.start
    checksum = (checksum * 31 + m.id * room) % 1000000007
  end
  rooms_total = rooms_total + #room_ends
  rooms_most = math.max(rooms_most, #room_ends)
  busy_total = busy_total + busy_minutes(sorted)
  spread_total = spread_total + spread(room_uses)
end
print("days " .. days .. " meetings " .. days * per_day .. " opened " .. opened .. " reused " .. reused)
print("rooms per day " .. string.format("%.2f", rooms_total / days) .. " most " .. rooms_most .. " busy minutes " .. busy_total)
print("team clashes " .. clashes .. " use spread " .. spread_total .. " checksum " .. checksum)
local parts = {}
for t = 0, 5 do parts[#parts + 1] = tostring(team_minutes[t]) end
print("team minutes " .. table.concat(parts, " "))
