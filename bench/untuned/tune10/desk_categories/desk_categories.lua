-- A help desk hour by hour, its tickets kept per category (the same
-- program as main.tovu).

local WEEKS, AGENTS, PLACES = 468, 36, 1000000
local seed = 4242
local floor = math.floor

local function rnd(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local function promise(prio)
  if prio == 0 then return 2 elseif prio == 1 then return 8 elseif prio == 2 then return 24 else return 72 end
end

local function on_shift(a, hour)
  local h = hour % 24
  if a.shift == 0 then return h >= 8 and h < 16 else return h >= 16 and h < 24 end
end

local function waiting(t)
  return t.state.tag == "Waiting" or t.state.tag == "Escalated"
end

local function ticket(id, cat, prio, opened, due, state, escalations, reopens)
  return { id = id, cat = cat, prio = prio, opened = opened, due = due, state = state,
           escalations = escalations, reopens = reopens }
end

local function agent(id, shift, busy_until, tk, solved)
  return { id = id, shift = shift, busy_until = busy_until, ticket = tk, solved = solved }
end

local agents = {}
for a = 0, AGENTS - 1 do agents[a] = agent(a, a % 2, 0, -1, 0) end
local cats = { [0] = {}, {}, {}, {}, {} }
local lens = { [0] = 0, 0, 0, 0, 0 }
local queues = { [0] = {}, {}, {}, {} }
local qlens = { [0] = 0, 0, 0, 0 }
local heads = { [0] = 0, 0, 0, 0 }
local count, escalated, reopened = 0, 0, 0

local function push(p, n)
  queues[p][qlens[p]] = n
  qlens[p] = qlens[p] + 1
end

for hour = 0, WEEKS * 168 - 1 do
  local hd = hour % 24
  local arrivals
  if hd >= 8 and hd < 20 then arrivals = rnd(5) else arrivals = rnd(3) end
  for _ = 1, arrivals do
    local prio = rnd(4)
    local c = rnd(5)
    local at = lens[c]
    cats[c][at] = ticket(count, c, prio, hour, hour + promise(prio), { tag = "Waiting" }, 0, 0)
    lens[c] = at + 1
    push(prio, c * PLACES + at)
    count = count + 1
  end
  for a = 0, AGENTS - 1 do
    local ag = agents[a]
    if ag.ticket >= 0 and ag.busy_until <= hour then
      local c, i = floor(ag.ticket / PLACES), ag.ticket % PLACES
      local t = cats[c][i]
      if rnd(20) == 0 then
        cats[c][i] = ticket(t.id, t.cat, t.prio, t.opened, hour + promise(t.prio), { tag = "Waiting" }, t.escalations, t.reopens + 1)
        push(t.prio, ag.ticket)
        reopened = reopened + 1
      else
        cats[c][i] = ticket(t.id, t.cat, t.prio, t.opened, t.due, { tag = "Closed", hour }, t.escalations, t.reopens)
      end
      ag = agent(ag.id, ag.shift, ag.busy_until, -1, ag.solved + 1)
    end
    if ag.ticket < 0 and on_shift(ag, hour) then
      local got = -1
      local p = 0
      while p < 4 and got < 0 do
        local q, h = queues[p], heads[p]
        while h < qlens[p] and got < 0 do
          local n = q[h]
          local t = cats[floor(n / PLACES)][n % PLACES]
          if waiting(t) and t.prio == p then got = n end
          h = h + 1
        end
        heads[p] = h
        p = p + 1
      end
      if got >= 0 then
        local c, i = floor(got / PLACES), got % PLACES
        local t = cats[c][i]
        cats[c][i] = ticket(t.id, t.cat, t.prio, t.opened, t.due, { tag = "Working", ag.id }, t.escalations, t.reopens)
        ag = agent(ag.id, ag.shift, hour + 2 + rnd(12), got, ag.solved)
      end
    end
    agents[a] = ag
  end
  for p = 1, 3 do
    local q = queues[p]
    for h = heads[p], qlens[p] - 1 do
      local n = q[h]
      local c, i = floor(n / PLACES), n % PLACES
      local t = cats[c][i]
      if waiting(t) and t.prio == p and t.due < hour then
        cats[c][i] = ticket(t.id, t.cat, p - 1, t.opened, hour + promise(p - 1), { tag = "Escalated", t.escalations + 1 }, t.escalations + 1, t.reopens)
        push(p - 1, n)
        escalated = escalated + 1
      end
    end
  end
  if hour % (168 * 36) == 0 then
    local w = 0
    for p = 0, 3 do w = w + qlens[p] - heads[p] end
    print("week " .. floor(hour / 168) .. " tickets " .. count .. " waiting " .. w .. " escalated " .. escalated .. " reopened " .. reopened)
  end
end
for a = 0, AGENTS - 1 do
  print("agent " .. agents[a].id .. " shift " .. agents[a].shift .. " solved " .. agents[a].solved)
end
local most = cats[0][0]
for c = 0, 4 do
  local closed, esc = 0, 0
  local row = cats[c]
  for i = 0, lens[c] - 1 do
    local t = row[i]
    if t.state.tag == "Closed" then closed = closed + 1 end
    esc = esc + t.escalations
    if t.escalations > most.escalations then most = t end
  end
  print("category " .. c .. " tickets " .. lens[c] .. " closed " .. closed .. " escalations " .. esc)
end
print("most escalated " .. most.id .. " category " .. most.cat .. " times " .. most.escalations .. " reopened " .. most.reopens .. " state " .. most.state.tag)
