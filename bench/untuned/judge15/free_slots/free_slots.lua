-- Meeting planner: everyone's week of meetings comes from a fixed generator;
-- each request names a group and a length, and the planner merges the
-- group's busy times day by day to find the earliest common free slot
-- within working hours.

local function next_seed(s) return s * 16807 % 2147483647 end

local function two(n)
  if n < 10 then return "0" .. string.format("%d", n) end
  return string.format("%d", n)
end

local function clock(m)
  local h = math.floor(m / 60)
  return two(h) .. ":" .. two(m - h * 60)
end

-- cals[person * days + day + 1] is that person's list of meetings that day.
local function make_calendars(people, days, seed)
  local cals = {}
  local s = seed
  for p = 0, people - 1 do
    for d = 0, days - 1 do
      s = next_seed(s)
      local count = 2 + s % 6
      local day = {}
      for k = 1, count do
        s = next_seed(s)
        local begin = 480 + (s % 40) * 15
        s = next_seed(s)
        local length = 15 + (s % 8) * 15
        day[k] = {start = begin, stop = begin + length}
      end
      cals[#cals + 1] = day
    end
  end
  return cals, s
end

local function sort_by_start(xs)
  for i = 2, #xs do
    local cur = xs[i]
    local j = i - 1
    while j >= 1 and xs[j].start > cur.start do
      xs[j + 1] = xs[j]
      j = j - 1
    end
    xs[j + 1] = cur
  end
  return xs
end

local function merge_busy(slots)
  local sorted = sort_by_start(slots)
  local out = {}
  if #sorted == 0 then return out end
  local cur = sorted[1]
  for i = 2, #sorted do
    local nxt = sorted[i]
    if nxt.start <= cur.stop then
      if nxt.stop > cur.stop then cur = {start = cur.start, stop = nxt.stop} end
    else
      out[#out + 1] = cur
      cur = nxt
    end
  end
  out[#out + 1] = cur
  return out
end

-- The earliest start of a free stretch of the given minutes between
-- open and close, or -1.
local function first_gap(busy, minutes, open, close)
  local t = open
  for i = 1, #busy do
    local b = busy[i]
    if b.start - t >= minutes then return t end
    if b.stop > t then t = b.stop end
  end
  if close - t >= minutes then return t end
  return -1
end

local function busy_of(cals, people, days, day)
  local all = {}
  for i = 1, #people do
    local mine = cals[people[i] * days + day + 1]
    for k = 1, #mine do all[#all + 1] = mine[k] end
  end
  return all
end

local function make_request(s, people)
  s = next_seed(s)
  local size = 2 + s % 5
  local group = {}
  while #group < size do
    s = next_seed(s)
    local who = s % people
    local fresh = true
    for k = 1, #group do
      if group[k] == who then fresh = false end
    end
    if fresh then group[#group + 1] = who end
  end
  s = next_seed(s)
  return {people = group, minutes = 30 + (s % 6) * 15}, s
end

local people = 60
local days = 5
local day_names = {"Mon", "Tue", "Wed", "Thu", "Fri"}
local cals, seed = make_calendars(people, days, 424242)
local requests = 100000
local found = 0
local per_day = {0, 0, 0, 0, 0}
local minutes_sum = 0
local widest = 0
for r = 0, requests - 1 do
  local req
  req, seed = make_request(seed, people)
  local answer = "none"
  for d = 0, days - 1 do
    local busy = merge_busy(busy_of(cals, req.people, days, d))
    local at = first_gap(busy, req.minutes, 540, 1020)
    if at >= 0 then
      answer = day_names[d + 1] .. " " .. clock(at) .. "-" .. clock(at + req.minutes)
      found = found + 1
      per_day[d + 1] = per_day[d + 1] + 1
      minutes_sum = minutes_sum + at
      if #busy > widest then widest = #busy end
      break
    end
  end
  if r % 5000 == 0 then
    print(string.format("request %d: %d people for %d min -> %s", r, #req.people, req.minutes, answer))
  end
end
print(string.format("found %d of %d", found, requests))
for d = 1, days do
  print(string.format("  %s %d", day_names[d], per_day[d]))
end
print(string.format("start minutes summed %d, most merged blocks %d", minutes_sum, widest))
