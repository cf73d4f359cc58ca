local WEEKS, AGENTS = 200, 10
local seed = 4242
local function rnd(n) seed = (seed * 16807) % 2147483647; return seed % n end
local function promise(p) if p == 0 then return 2 elseif p == 1 then return 8 elseif p == 2 then return 24 else return 72 end end
local function on_shift(a, hour)
  local h = hour % 24
  if a.shift == 0 then return h >= 8 and h < 16 else return h >= 16 and h < 24 end
end
local function pick(queue, tickets)
  local best, bi = -1, -1
  for i = 1, #queue do
    local t = tickets[queue[i] + 1]
    if best < 0 or t.prio < tickets[best + 1].prio then best = queue[i]; bi = i end
  end
  return bi
end
local function copy(t) local c = {} for k, v in pairs(t) do c[k] = v end return c end
local function escalate(tickets, queue, hour)
  local n = 0
  for i = 1, #queue do
    local t = tickets[queue[i] + 1]
    if t.due < hour and t.prio > 0 then
      local c = copy(t); c.prio = t.prio - 1; c.due = hour + promise(t.prio - 1); c.escalations = t.escalations + 1
      tickets[t.id + 1] = c
      n = n + 1
    end
  end
  return n
end
local agents = {}
for a = 0, AGENTS - 1 do agents[#agents + 1] = {id = a, shift = a % 2, busy_until = 0, ticket = -1, solved = 0} end
local tickets, queue, by_cat = {}, {}, {0, 0, 0, 0, 0}
local escalated, reopened = 0, 0
for hour = 0, WEEKS * 168 - 1 do
  local arrivals
  if hour % 24 >= 8 and hour % 24 < 20 then arrivals = rnd(5) else arrivals = rnd(2) end
  for k = 1, arrivals do
    local id = #tickets
    local prio = rnd(4)
    local cat = rnd(5)
    tickets[#tickets + 1] = {id = id, cat = cat, prio = prio, opened = hour, due = hour + promise(prio), state = "Waiting", escalations = 0, reopens = 0}
    queue[#queue + 1] = id
  end
  for a = 1, #agents do
    local ag = agents[a]
    if ag.ticket >= 0 and ag.busy_until <= hour then
      local t = copy(tickets[ag.ticket + 1]); t.state = "Closed"
      tickets[t.id + 1] = t
      by_cat[t.cat + 1] = by_cat[t.cat + 1] + 1
      ag.ticket = -1; ag.solved = ag.solved + 1
      if rnd(20) == 0 then
        local r = copy(t); r.due = hour + promise(t.prio); r.state = "Waiting"; r.reopens = t.reopens + 1
        tickets[t.id + 1] = r
        queue[#queue + 1] = t.id
        reopened = reopened + 1
      end
    end
    if ag.ticket < 0 and on_shift(ag, hour) and #queue > 0 then
      local qi = pick(queue, tickets)
      local id = queue[qi]
      table.remove(queue, qi)
      local t = copy(tickets[id + 1]); t.state = "Working"
      tickets[id + 1] = t
      ag.busy_until = hour + 1 + rnd(4); ag.ticket = id
    end
  end
  escalated = escalated + escalate(tickets, queue, hour)
  if hour % (168 * 6) == 0 then
    print("week " .. math.floor(hour / 168) .. " tickets " .. #tickets .. " waiting " .. #queue .. " escalated " .. escalated .. " reopened " .. reopened)
  end
end
for a = 1, #agents do print("agent " .. agents[a].id .. " solved " .. agents[a].solved) end
print("by category " .. table.concat(by_cat, " "))
local most = 1
for i = 1, #tickets do if tickets[i].escalations > tickets[most].escalations then most = i end end
local t = tickets[most]
print("most escalated " .. t.id .. " times " .. t.escalations .. " state " .. t.state)
