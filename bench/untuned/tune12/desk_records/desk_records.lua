-- A help desk, hour by hour, in the object style of main.tovu: every change
-- makes a new table, helpers hand tables back, lines are joined with ..
local WEEKS = 468
local PROMISE = {[0] = 4, 8, 24, 48}
local CATS = {[0] = "login", "billing", "network", "hardware", "other"}
local floor = math.floor
local store = {}

local function random()
  local seed = store.seed or 777
  seed = (seed * 16807) % 2147483647
  store.seed = seed
  return seed / 2147483647
end

local function random_int(n) return floor(random() * n) end

local function Ticket(id, cat, pri, opened, due, status, esc, reopens)
  return {id = id, cat = cat, pri = pri, opened = opened, due = due, status = status, esc = esc, reopens = reopens}
end
local function Agent(id, shift, ticket, closed, busy)
  return {id = id, shift = shift, ticket = ticket, closed = closed, busy = busy}
end
local function CatStats(opened, closed, escalations, reopened, wait, peak)
  return {opened = opened, closed = closed, escalations = escalations, reopened = reopened, wait = wait, peak = peak}
end

local function new_agent(i) return Agent(i, i < 20 and "day" or "evening", -1, 0, 0) end

local function is_working(agent, hour)
  local hod = hour % 24
  local weekend = floor(hour / 24) % 7 >= 5
  local here
  if agent.shift == "day" then here = hod >= 8 and hod < 16 else here = hod >= 16 end
  if weekend then return here and agent.id % 2 == 0 else return here end
end

local function arrivals_chance(hour)
  local hod = hour % 24
  local p
  if hod >= 8 and hod < 18 then p = 0.75 elseif hod >= 18 and hod < 23 then p = 0.41 else p = 0.165 end
  if floor(hour / 24) % 7 >= 5 then return p / 2 else return p end
end

local function new_ticket(id, hour)
  local cat = random_int(5)
  local r = random_int(10)
  local pri
  if r == 0 then pri = 0 elseif r < 3 then pri = 1 elseif r < 6 then pri = 2 else pri = 3 end
  return Ticket(id, cat, pri, hour, hour + PROMISE[pri], {tag = "Queued", hour}, 0, 0)
end

local function since_of(s)
  if s.tag == "Queued" then return s[1] end
  if s.tag == "Escalated" then return s[2] end
  if s.tag == "Reopened" then return s[1] end
  return 0
end

local function escalate(t, hour)
  local pri = t.pri > 0 and t.pri - 1 or 0
  return Ticket(t.id, t.cat, pri, t.opened, hour + PROMISE[pri], {tag = "Escalated", t.esc + 1, since_of(t.status)}, t.esc + 1, t.reopens)
end

local function reopen(t, hour)
  return Ticket(t.id, t.cat, t.pri, t.opened, hour + PROMISE[t.pri], {tag = "Reopened", hour, t.reopens + 1}, t.esc, t.reopens + 1)
end

local function with_status(t, status)
  return Ticket(t.id, t.cat, t.pri, t.opened, t.due, status, t.esc, t.reopens)
end

local function more_urgent(a, b)
  if a.pri ~= b.pri then return a.pri < b.pri end
  return a.due < b.due
end

local function effort(t, agent)
  local w = 3 + t.cat % 3 + random_int(5)
  if agent.id % 5 == t.cat and w > 1 then return w - 1 else return w end
end

local function add_stat(s, field, amount)
  if field == "opened" then return CatStats(s.opened + amount, s.closed, s.escalations, s.reopened, s.wait, s.peak)
  elseif field == "closed" then return CatStats(s.opened, s.closed + amount, s.escalations, s.reopened, s.wait, s.peak)
  elseif field == "escalations" then return CatStats(s.opened, s.closed, s.escalations + amount, s.reopened, s.wait, s.peak)
  elseif field == "reopened" then return CatStats(s.opened, s.closed, s.escalations, s.reopened + amount, s.wait, s.peak)
  elseif field == "wait" then return CatStats(s.opened, s.closed, s.escalations, s.reopened, s.wait + amount, s.peak)
  end
  return s
end

local function describe(s)
  if s.tag == "Queued" then return "waiting since " .. s[1]
  elseif s.tag == "Escalated" then return "escalated " .. s[1] .. " since " .. s[2]
  elseif s.tag == "InProgress" then return "with agent " .. s[1] .. " (" .. s[2] .. " h left)"
  elseif s.tag == "Done" then return "closed at " .. s[1]
  else return "reopened " .. s[2] .. " times, since " .. s[1] end
end

local function agent_line(a)
  return "  agent " .. a.id .. " " .. a.shift .. ": closed " .. a.closed .. ", busy hours " .. a.busy
end

local function stats_line(name, s)
  local mean = s.closed > 0 and s.wait / s.closed or 0
  return "  " .. name .. ": opened " .. s.opened .. ", closed " .. s.closed .. ", escalations " .. s.escalations .. ", reopened " .. s.reopened .. ", mean wait " .. string.format("%.2f", mean) .. " h, peak backlog " .. s.peak
end

local function filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end

local function most_escalated(tickets)
  local worst = tickets[1]
  for i = 2, #tickets do
    if tickets[i].esc > worst.esc then worst = tickets[i] end
  end
  return worst
end

-- Lists are 1-based here: tickets[id + 1] is ticket id.
local tickets, queue, comebacks = {}, {}, {}
local agents, stats = {}, {}
for i = 0, 35 do agents[i + 1] = new_agent(i) end
for i = 0, 4 do stats[i + 1] = CatStats(0, 0, 0, 0, 0, 0) end
local hour = 0
while hour < WEEKS * 168 do
  local chance = arrivals_chance(hour)
  for k = 1, 4 do
    if random() < chance then
      local t = new_ticket(#tickets, hour)
      tickets[#tickets + 1] = t
      queue[#queue + 1] = t.id
      stats[t.cat + 1] = add_stat(stats[t.cat + 1], "opened", 1)
    end
  end
  local due_now = filter(comebacks, function(c) return c.when == hour end)
  comebacks = filter(comebacks, function(c) return c.when ~= hour end)
  for i = 1, #due_now do
    local t = reopen(tickets[due_now[i].id + 1], hour)
    tickets[t.id + 1] = t
    queue[#queue + 1] = t.id
    stats[t.cat + 1] = add_stat(stats[t.cat + 1], "reopened", 1)
  end
  local backlog = {0, 0, 0, 0, 0}
  for i = 1, #queue do
    local t = tickets[queue[i] + 1]
    backlog[t.cat + 1] = backlog[t.cat + 1] + 1
    if hour > t.due then
      t = escalate(t, hour)
      tickets[t.id + 1] = t
      stats[t.cat + 1] = add_stat(stats[t.cat + 1], "escalations", 1)
    end
  end
  local ns = {}
  for c = 1, 5 do
    local s = stats[c]
    if backlog[c] > s.peak then ns[c] = CatStats(s.opened, s.closed, s.escalations, s.reopened, s.wait, backlog[c]) else ns[c] = s end
  end
  stats = ns
  for a = 1, #agents do
    local agent = agents[a]
    if is_working(agent, hour) then
      if agent.ticket < 0 and #queue > 0 then
        local best = tickets[queue[1] + 1]
        for i = 2, #queue do
          local t = tickets[queue[i] + 1]
          if more_urgent(t, best) then best = t end
        end
        queue = filter(queue, function(id) return id ~= best.id end)
        stats[best.cat + 1] = add_stat(stats[best.cat + 1], "wait", hour - since_of(best.status))
        tickets[best.id + 1] = with_status(best, {tag = "InProgress", agent.id, effort(best, agent)})
        agent = Agent(agent.id, agent.shift, best.id, agent.closed, agent.busy)
      end
      if agent.ticket >= 0 then
        local t = tickets[agent.ticket + 1]
        local left = t.status.tag == "InProgress" and t.status[2] or 1
        if left <= 1 then
          tickets[t.id + 1] = with_status(t, {tag = "Done", hour})
          stats[t.cat + 1] = add_stat(stats[t.cat + 1], "closed", 1)
          agent = Agent(agent.id, agent.shift, -1, agent.closed + 1, agent.busy + 1)
          if random() < 0.07 then
            comebacks[#comebacks + 1] = {when = hour + 24 + random_int(96), id = t.id}
          end
        else
          tickets[t.id + 1] = with_status(t, {tag = "InProgress", agent.id, left - 1})
          agent = Agent(agent.id, agent.shift, agent.ticket, agent.closed, agent.busy + 1)
        end
      end
      agents[a] = agent
    end
  end
  hour = hour + 1
  if hour % (36 * 168) == 0 then
    print("week " .. floor(hour / 168) .. ": tickets " .. #tickets .. ", waiting " .. #queue)
    for a = 1, #agents do print(agent_line(agents[a])) end
    for c = 0, 4 do print(stats_line(CATS[c], stats[c + 1])) end
    local worst = most_escalated(tickets)
    print("  most escalated: ticket " .. worst.id .. " (" .. CATS[worst.cat] .. ", priority " .. worst.pri .. ") " .. worst.esc .. " times, " .. describe(worst.status))
    for a = 1, #agents do local ag = agents[a]; agents[a] = Agent(ag.id, ag.shift, ag.ticket, 0, 0) end
    for c = 1, 5 do local s = stats[c]; stats[c] = CatStats(s.opened, s.closed, s.escalations, s.reopened, s.wait, 0) end
  end
end
