-- A help desk kept in one table: every step of an hour is a helper that
-- takes the desk and hands back the next one (same output as main.tovu).
local WEEKS = 468
local PROMISE = {[0] = 4, 8, 24, 48}
local CATS = {[0] = "login", "billing", "network", "hardware", "other"}
local OPENED, CLOSED, ESCALATIONS, REOPENED, WAIT, PEAK = 1, 2, 3, 4, 5, 6
local floor = math.floor
local store = {}

local function random()
  local seed = store.seed or 4242
  seed = (seed * 48271) % 2147483647
  store.seed = seed
  return seed / 2147483647
end

local function random_int(n) return floor(random() * n) end

local function Desk(hour, tickets, queue, agents, counts, comebacks)
  return {hour = hour, tickets = tickets, queue = queue, agents = agents, counts = counts, comebacks = comebacks}
end
local function Ticket(id, cat, pri, opened, due, status, esc, reopens)
  return {id = id, cat = cat, pri = pri, opened = opened, due = due, status = status, esc = esc, reopens = reopens}
end
local function Agent(id, shift, ticket, closed, busy)
  return {id = id, shift = shift, ticket = ticket, closed = closed, busy = busy}
end

local function count(desk, cat, which, amount)
  local row = desk.counts[cat + 1]
  row[which] = row[which] + amount
  return Desk(desk.hour, desk.tickets, desk.queue, desk.agents, desk.counts, desk.comebacks)
end

local function put_ticket(desk, t)
  desk.tickets[t.id + 1] = t
  return Desk(desk.hour, desk.tickets, desk.queue, desk.agents, desk.counts, desk.comebacks)
end

local function filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end

local function since_of(s)
  if s.tag == "Queued" then return s[1] end
  if s.tag == "Escalated" then return s[2] end
  if s.tag == "Reopened" then return s[1] end
  return 0
end

local function on_duty(agent, hour)
  local hod = hour % 24
  local here
  if agent.shift == "day" then here = hod >= 8 and hod < 16 else here = hod >= 16 end
  if floor(hour / 24) % 7 >= 5 then return here and agent.id % 2 == 0 else return here end
end

local function arrivals(desk)
  local hod = desk.hour % 24
  local p
  if hod >= 8 and hod < 18 then p = 0.75 elseif hod >= 18 and hod < 23 then p = 0.41 else p = 0.165 end
  if floor(desk.hour / 24) % 7 >= 5 then p = p / 2 end
  for k = 1, 4 do
    if random() < p then
      local cat = random_int(5)
      local r = random_int(10)
      local pri
      if r == 0 then pri = 0 elseif r < 3 then pri = 1 elseif r < 6 then pri = 2 else pri = 3 end
      local t = Ticket(#desk.tickets, cat, pri, desk.hour, desk.hour + PROMISE[pri], {tag = "Queued", desk.hour}, 0, 0)
      desk.tickets[#desk.tickets + 1] = t
      desk.queue[#desk.queue + 1] = t.id
      desk = Desk(desk.hour, desk.tickets, desk.queue, desk.agents, desk.counts, desk.comebacks)
      desk = count(desk, cat, OPENED, 1)
    end
  end
  return desk
end

local function comebacks(desk)
  local back = filter(desk.comebacks, function(c) return c[1] == desk.hour end)
  desk = Desk(desk.hour, desk.tickets, desk.queue, desk.agents, desk.counts, filter(desk.comebacks, function(c) return c[1] ~= desk.hour end))
  for i = 1, #back do
    local t = desk.tickets[back[i][2] + 1]
    t = Ticket(t.id, t.cat, t.pri, t.opened, desk.hour + PROMISE[t.pri], {tag = "Reopened", desk.hour, t.reopens + 1}, t.esc, t.reopens + 1)
    desk = put_ticket(desk, t)
    desk.queue[#desk.queue + 1] = t.id
    desk = Desk(desk.hour, desk.tickets, desk.queue, desk.agents, desk.counts, desk.comebacks)
    desk = count(desk, t.cat, REOPENED, 1)
  end
  return desk
end

local function escalations(desk)
  local backlog = {0, 0, 0, 0, 0}
  for i = 1, #desk.queue do
    local t = desk.tickets[desk.queue[i] + 1]
    backlog[t.cat + 1] = backlog[t.cat + 1] + 1
    if desk.hour > t.due then
      local pri = t.pri > 0 and t.pri - 1 or 0
      t = Ticket(t.id, t.cat, pri, t.opened, desk.hour + PROMISE[pri], {tag = "Escalated", t.esc + 1, since_of(t.status)}, t.esc + 1, t.reopens)
      desk = put_ticket(desk, t)
      desk = count(desk, t.cat, ESCALATIONS, 1)
    end
  end
  for c = 0, 4 do
    if backlog[c + 1] > desk.counts[c + 1][PEAK] then
      desk = count(desk, c, PEAK, backlog[c + 1] - desk.counts[c + 1][PEAK])
    end
  end
  return desk
end

local function take_ticket(desk, a)
  local agent = desk.agents[a + 1]
  local best = desk.tickets[desk.queue[1] + 1]
  for i = 2, #desk.queue do
    local t = desk.tickets[desk.queue[i] + 1]
    if t.pri < best.pri or (t.pri == best.pri and t.due < best.due) then best = t end
  end
  local w = 3 + best.cat % 3 + random_int(5)
  if agent.id % 5 == best.cat and w > 1 then w = w - 1 end
  desk = count(desk, best.cat, WAIT, desk.hour - since_of(best.status))
  desk = put_ticket(desk, Ticket(best.id, best.cat, best.pri, best.opened, best.due, {tag = "InProgress", a, w}, best.esc, best.reopens))
  local queue = filter(desk.queue, function(id) return id ~= best.id end)
  desk.agents[a + 1] = Agent(agent.id, agent.shift, best.id, agent.closed, agent.busy)
  return Desk(desk.hour, desk.tickets, queue, desk.agents, desk.counts, desk.comebacks)
end

local function work_on(desk, a)
  local agent = desk.agents[a + 1]
  local t = desk.tickets[agent.ticket + 1]
  local left = t.status.tag == "InProgress" and t.status[2] or 1
  if left > 1 then
    desk = put_ticket(desk, Ticket(t.id, t.cat, t.pri, t.opened, t.due, {tag = "InProgress", a, left - 1}, t.esc, t.reopens))
    desk.agents[a + 1] = Agent(agent.id, agent.shift, agent.ticket, agent.closed, agent.busy + 1)
    return Desk(desk.hour, desk.tickets, desk.queue, desk.agents, desk.counts, desk.comebacks)
  end
  desk = put_ticket(desk, Ticket(t.id, t.cat, t.pri, t.opened, t.due, {tag = "Done", desk.hour}, t.esc, t.reopens))
  desk = count(desk, t.cat, CLOSED, 1)
  desk.agents[a + 1] = Agent(agent.id, agent.shift, -1, agent.closed + 1, agent.busy + 1)
  desk = Desk(desk.hour, desk.tickets, desk.queue, desk.agents, desk.counts, desk.comebacks)
  if random() < 0.07 then
    desk.comebacks[#desk.comebacks + 1] = {desk.hour + 24 + random_int(96), t.id}
    desk = Desk(desk.hour, desk.tickets, desk.queue, desk.agents, desk.counts, desk.comebacks)
  end
  return desk
end

local function agents_work(desk)
  for a = 0, #desk.agents - 1 do
    if on_duty(desk.agents[a + 1], desk.hour) then
      if desk.agents[a + 1].ticket < 0 and #desk.queue > 0 then desk = take_ticket(desk, a) end
      if desk.agents[a + 1].ticket >= 0 then desk = work_on(desk, a) end
    end
  end
  return desk
end

local function describe(s)
  if s.tag == "Queued" then return string.format("waiting since %d", s[1])
  elseif s.tag == "Escalated" then return string.format("escalated %d since %d", s[1], s[2])
  elseif s.tag == "InProgress" then return string.format("with agent %d (%d h left)", s[1], s[2])
  elseif s.tag == "Done" then return string.format("closed at %d", s[1])
  else return string.format("reopened %d times, since %d", s[2], s[1]) end
end

local function report(desk)
  print(string.format("week %d: tickets %d, waiting %d", floor(desk.hour / 168), #desk.tickets, #desk.queue))
  for _, a in ipairs(desk.agents) do
    print(string.format("  agent %d %s: closed %d, busy hours %d", a.id, a.shift, a.closed, a.busy))
  end
  for c = 0, 4 do
    local row = desk.counts[c + 1]
    local mean = row[CLOSED] > 0 and row[WAIT] / row[CLOSED] or 0
    print(string.format("  %s: opened %d, closed %d, escalations %d, reopened %d, mean wait %.2f h, peak backlog %d", CATS[c], row[OPENED], row[CLOSED], row[ESCALATIONS], row[REOPENED], mean, row[PEAK]))
  end
  local worst = desk.tickets[1]
  for i = 2, #desk.tickets do
    if desk.tickets[i].esc > worst.esc then worst = desk.tickets[i] end
  end
  print(string.format("  most escalated: ticket %d (%s, priority %d) %d times, %s", worst.id, CATS[worst.cat], worst.pri, worst.esc, describe(worst.status)))
end

local function next_hour(desk)
  desk = arrivals(desk)
  desk = comebacks(desk)
  desk = escalations(desk)
  desk = agents_work(desk)
  desk = Desk(desk.hour + 1, desk.tickets, desk.queue, desk.agents, desk.counts, desk.comebacks)
  if desk.hour % (36 * 168) == 0 then
    report(desk)
    local agents = {}
    for i, g in ipairs(desk.agents) do agents[i] = Agent(g.id, g.shift, g.ticket, 0, 0) end
    local counts = {}
    for i, row in ipairs(desk.counts) do counts[i] = {row[1], row[2], row[3], row[4], row[5], 0} end
    desk = Desk(desk.hour, desk.tickets, desk.queue, agents, counts, desk.comebacks)
  end
  return desk
end

local agents, counts = {}, {}
for i = 0, 35 do agents[i + 1] = Agent(i, i < 20 and "day" or "evening", -1, 0, 0) end
for c = 1, 5 do counts[c] = {0, 0, 0, 0, 0, 0} end
local desk = Desk(0, {}, {}, agents, counts, {})
while desk.hour < WEEKS * 168 do desk = next_hour(desk) end
