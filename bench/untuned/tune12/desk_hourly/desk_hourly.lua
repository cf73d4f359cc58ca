-- A help desk simulated hour by hour (same output as main.tovu).
local WEEKS, AGENTS, DAY_AGENTS, REPORT_WEEKS = 468, 36, 20, 36
local PROMISE = {[0] = 4, 8, 24, 48}
local CAT_NAMES = {[0] = "login", "billing", "network", "hardware", "other"}
local floor = math.floor
local store = {}

local function rnd()
  local s = store.rng or 20270104
  s = (s * 48271) % 2147483647
  store.rng = s
  return s / 2147483647
end

local function rint(n) return floor(rnd() * n) end

local function arrival_chance(hod, weekend)
  local p
  if hod >= 8 and hod < 18 then p = 0.75 elseif hod >= 18 and hod < 23 then p = 0.41 else p = 0.165 end
  if weekend then return p * 0.5 else return p end
end

local function pick_priority()
  local r = rint(10)
  if r == 0 then return 0 elseif r < 3 then return 1 elseif r < 6 then return 2 else return 3 end
end

local function on_shift(a, hod, weekend)
  local here
  if a < DAY_AGENTS then here = hod >= 8 and hod < 16 else here = hod >= 16 end
  if weekend then return here and a % 2 == 0 else return here end
end

local function work_hours(cat, a)
  local w = 3 + cat % 3 + rint(5)
  if a % 5 == cat and w > 1 then return w - 1 else return w end
end

local function zeros(n) local t = {} for i = 0, n - 1 do t[i] = 0 end return t end

local function state_name(s)
  if s.tag == "Fresh" then return string.format("waiting since %d", s[1])
  elseif s.tag == "Escalated" then return string.format("escalated %d since %d", s[1], s[2])
  elseif s.tag == "Working" then return string.format("with agent %d (%d h left)", s[1], s[2])
  elseif s.tag == "Closed" then return string.format("closed at %d", s[1])
  else return string.format("reopened %d times, since %d", s[2], s[1]) end
end

local function waiting_since(s)
  if s.tag == "Fresh" then return s[1] end
  if s.tag == "Escalated" then return s[2] end
  if s.tag == "Reopened" then return s[1] end
  return 0
end

local tickets, ntickets = {}, 0
local waiting, nwait = {}, 0
local ring = {}
for i = 0, 127 do ring[i] = {} end
local cur = {}
for a = 0, AGENTS - 1 do cur[a] = -1 end
local handled, busy = zeros(AGENTS), zeros(AGENTS)
local opened, closed, escal, reopened, waitsum = zeros(5), zeros(5), zeros(5), zeros(5), zeros(5)
local peak = zeros(5)
local hours = WEEKS * 168
local h = 0
while h < hours do
  local hod = h % 24
  local weekend = floor(h / 24) % 7 >= 5
  local p = arrival_chance(hod, weekend)
  for k = 1, 4 do
    if rnd() < p then
      local cat = rint(5)
      local pri = pick_priority()
      local id = ntickets
      tickets[id] = {id = id, cat = cat, pri = pri, opened = h, due = h + PROMISE[pri], state = {tag = "Fresh", h}, esc = 0, reopens = 0}
      ntickets = ntickets + 1
      opened[cat] = opened[cat] + 1
      waiting[nwait] = id
      nwait = nwait + 1
    end
  end
  local slot = h % 128
  local back = ring[slot]
  if #back > 0 then
    local keep = {}
    for j = 1, #back do
      local e = back[j]
      if e[1] == h then
        local t = tickets[e[2]]
        t.reopens = t.reopens + 1
        t.due = h + PROMISE[t.pri]
        t.state = {tag = "Reopened", h, t.reopens}
        reopened[t.cat] = reopened[t.cat] + 1
        waiting[nwait] = t.id
        nwait = nwait + 1
      else
        keep[#keep + 1] = e
      end
    end
    ring[slot] = keep
  end
  local backlog = zeros(5)
  for j = 0, nwait - 1 do
    local t = tickets[waiting[j]]
    backlog[t.cat] = backlog[t.cat] + 1
    if h > t.due then
      local level = t.esc + 1
      local pri = t.pri > 0 and t.pri - 1 or 0
      local since = waiting_since(t.state)
      t.pri = pri
      t.due = h + PROMISE[pri]
      t.state = {tag = "Escalated", level, since}
      t.esc = level
      escal[t.cat] = escal[t.cat] + 1
    end
  end
  for c = 0, 4 do
    if backlog[c] > peak[c] then peak[c] = backlog[c] end
  end
  for a = 0, AGENTS - 1 do
    if on_shift(a, hod, weekend) then
      if cur[a] < 0 and nwait > 0 then
        local best = 0
        local bt = tickets[waiting[0]]
        for j = 1, nwait - 1 do
          local t = tickets[waiting[j]]
          if t.pri < bt.pri or (t.pri == bt.pri and t.due < bt.due) then
            best = j
            bt = t
          end
        end
        nwait = nwait - 1
        waiting[best] = waiting[nwait]
        local since = waiting_since(bt.state)
        waitsum[bt.cat] = waitsum[bt.cat] + (h - since)
        bt.state = {tag = "Working", a, work_hours(bt.cat, a)}
        cur[a] = bt.id
      end
      if cur[a] >= 0 then
        local t = tickets[cur[a]]
        busy[a] = busy[a] + 1
        local left = t.state.tag == "Working" and t.state[2] or 1
        if left <= 1 then
          t.state = {tag = "Closed", h}
          closed[t.cat] = closed[t.cat] + 1
          handled[a] = handled[a] + 1
          cur[a] = -1
          if rnd() < 0.07 then
            local when = h + 24 + rint(96)
            local b = ring[when % 128]
            b[#b + 1] = {when, t.id}
          end
        else
          t.state = {tag = "Working", a, left - 1}
        end
      end
    end
  end
  h = h + 1
  if h % (REPORT_WEEKS * 168) == 0 then
    print(string.format("week %d: tickets %d, waiting %d", floor(h / 168), ntickets, nwait))
    for a = 0, AGENTS - 1 do
      local shift = a < DAY_AGENTS and "day" or "evening"
      print(string.format("  agent %d %s: closed %d, busy hours %d", a, shift, handled[a], busy[a]))
    end
    for c = 0, 4 do
      local avg = closed[c] > 0 and waitsum[c] / closed[c] or 0
      print(string.format("  %s: opened %d, closed %d, escalations %d, reopened %d, mean wait %.2f h, peak backlog %d", CAT_NAMES[c], opened[c], closed[c], escal[c], reopened[c], avg, peak[c]))
    end
    local worst = tickets[0]
    for j = 1, ntickets - 1 do
      local t = tickets[j]
      if t.esc > worst.esc then worst = t end
    end
    print(string.format("  most escalated: ticket %d (%s, priority %d) %d times, %s", worst.id, CAT_NAMES[worst.cat], worst.pri, worst.esc, state_name(worst.state)))
    handled, busy = zeros(AGENTS), zeros(AGENTS)
    peak = zeros(5)
  end
end
