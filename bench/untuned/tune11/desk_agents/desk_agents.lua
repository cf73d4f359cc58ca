-- A help desk hour by hour: the twin of main.tovu. Tickets in one array,
-- states as tagged tables, agents holding the ids of their open tickets,
-- per-priority queues with heads, counts per category under text keys.

local WEEKS, AGENTS = 468, 36
local CATS = {"network", "login", "billing", "hardware", "other"}
local store = {}

local function rnd(n)
  local s = ((store.seed or 91731) * 16807) % 2147483647
  store.seed = s
  return s % n
end

local function promise(p)
  if p == 0 then return 1 elseif p == 1 then return 4 elseif p == 2 then return 12 else return 48 end
end

local function is_waiting(s) return s.tag == "Waiting" or s.tag == "Escalated" end
local function level(s) if s.tag == "Escalated" then return s.v end return 0 end
local NAMES = {Waiting = "waiting", Working = "working", Escalated = "escalated", Closed = "closed"}
local function state_name(s) return NAMES[s.tag] end

local function on_shift(a, hour)
  local h = hour % 24
  if a.shift == 0 then return h >= 7 and h < 15 else return h >= 15 and h < 23 end
end

local function count(kind, cat, n)
  local k = kind .. "/" .. tostring(cat)
  store[k] = (store[k] or 0) + n
end

local function without(xs, id)
  local out = {}
  for _, x in ipairs(xs) do if x ~= id then out[#out + 1] = x end end
  return out
end

local function waiting_in(queues, heads, tickets)
  local n = 0
  for p = 0, 3 do
    local q = queues[p + 1]
    for i = heads[p + 1], #q - 1 do
      local t = tickets[q[i + 1] + 1]
      if is_waiting(t.state) and t.prio == p then n = n + 1 end
    end
  end
  return n
end

local WAITING = {tag = "Waiting"}
local agents = {}
for a = 0, AGENTS - 1 do agents[a + 1] = {id = a, shift = a % 2, busy_until = 0, open = {}, solved = 0} end
local tickets = {}
local queues = {{}, {}, {}, {}}
local heads = {0, 0, 0, 0}
local escalated, reopened = 0, 0
local function T(id, cat, prio, opened, due, state, esc, re)
  return {id = id, cat = cat, prio = prio, opened = opened, due = due, state = state, escalations = esc, reopens = re}
end
for hour = 0, WEEKS * 168 - 1 do
  local h = hour % 24
  local arrivals
  if h >= 8 and h < 20 then arrivals = rnd(5) else arrivals = rnd(3) end
  for _ = 1, arrivals do
    local id = #tickets
    local prio = rnd(4)
    local cat = rnd(5)
    tickets[id + 1] = T(id, cat, prio, hour, hour + promise(prio), WAITING, 0, 0)
    local q = queues[prio + 1]; q[#q + 1] = id
    count("opened", cat, 1)
  end
  for a = 0, AGENTS - 1 do
    local ag = agents[a + 1]
    if #ag.open > 0 and ag.busy_until <= hour then
      local id = ag.open[1]
      local t = tickets[id + 1]
      count("closed", t.cat, 1)
      count("waited", t.cat, hour - t.opened)
      if rnd(25) == 0 then
        tickets[id + 1] = T(id, t.cat, t.prio, t.opened, hour + promise(t.prio), WAITING, t.escalations, t.reopens + 1)
        local q = queues[t.prio + 1]; q[#q + 1] = id
        reopened = reopened + 1
      else
        tickets[id + 1] = T(id, t.cat, t.prio, t.opened, t.due, {tag = "Closed", v = hour}, t.escalations, t.reopens)
      end
      local rest = without(ag.open, id)
      ag = {id = ag.id, shift = ag.shift, busy_until = hour + 2 + rnd(10), open = rest, solved = ag.solved + 1}
    end
    if #ag.open < 2 and on_shift(ag, hour) then
      local got = -1
      local p = 0
      while p < 4 and got < 0 do
        local q = queues[p + 1]
        local i = heads[p + 1]
        while i < #q and got < 0 do
          local t = tickets[q[i + 1] + 1]
          if is_waiting(t.state) and t.prio == p then got = q[i + 1] end
          i = i + 1
        end
        heads[p + 1] = i
        p = p + 1
      end
      if got >= 0 then
        local t = tickets[got + 1]
        tickets[got + 1] = T(got, t.cat, t.prio, t.opened, t.due, {tag = "Working", v = ag.id}, t.escalations, t.reopens)
        local busy
        if #ag.open == 0 then busy = hour + 2 + rnd(10) else busy = ag.busy_until end
        local open = {}
        for k, x in ipairs(ag.open) do open[k] = x end
        open[#open + 1] = got
        ag = {id = ag.id, shift = ag.shift, busy_until = busy, open = open, solved = ag.solved}
      end
    end
    agents[a + 1] = ag
  end
  for p = 1, 3 do
    local q = queues[p + 1]
    local i = heads[p + 1]
    while i < #q do
      local id = q[i + 1]
      local t = tickets[id + 1]
      if is_waiting(t.state) and t.prio == p and t.due < hour then
        local l = level(t.state) + 1
        tickets[id + 1] = T(id, t.cat, p - 1, t.opened, hour + promise(p - 1), {tag = "Escalated", v = l}, t.escalations + 1, t.reopens)
        local up = queues[p]; up[#up + 1] = id
        count("escalated", t.cat, 1)
        escalated = escalated + 1
      end
      i = i + 1
    end
  end
  if hour % (168 * 36) == 0 then
    print("week " .. math.floor(hour / 168) .. " tickets " .. #tickets .. " waiting " .. waiting_in(queues, heads, tickets) .. " escalated " .. escalated .. " reopened " .. reopened)
  end
end
for a = 0, AGENTS - 1 do
  local ag = agents[a + 1]
  print("agent " .. ag.id .. " shift " .. ag.shift .. " solved " .. ag.solved .. " open " .. #ag.open)
end
for c = 0, 4 do
  local k = "/" .. tostring(c)
  print("category " .. CATS[c + 1] .. " opened " .. (store["opened" .. k] or 0) .. " closed " .. (store["closed" .. k] or 0) .. " escalated " .. (store["escalated" .. k] or 0) .. " mean wait " .. string.format("%.2f", (store["waited" .. k] or 0) / (store["closed" .. k] or 1)))
end
local most = tickets[1]
local states = {0, 0, 0, 0}
local IDX = {Waiting = 1, Working = 2, Escalated = 3, Closed = 4}
for i = 1, #tickets do
  local t = tickets[i]
  if t.escalations > most.escalations then most = t end
  local s = IDX[t.state.tag]
  states[s] = states[s] + 1
end
print("states waiting " .. states[1] .. " working " .. states[2] .. " escalated " .. states[3] .. " closed " .. states[4])
print("most escalated " .. most.id .. " category " .. CATS[most.cat + 1] .. " times " .. most.escalations .. " level " .. level(most.state) .. " reopened " .. most.reopens .. " state " .. state_name(most.state))
