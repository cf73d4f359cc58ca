-- A help desk, hour by hour: tickets come in by category and priority,
-- agents on their shifts take the most pressing ticket they have the skill
-- for, tickets that wait past their promised time are escalated, and some
-- closed tickets come back.

local CATS = {"billing", "network", "login", "printer", "email"}
local NAMES = {"Ada", "Bo", "Cy", "Di", "Ed", "Flo", "Gus", "Hal", "Ivy"}
local PROMISE = {4, 12, 36, 96}  -- hours a ticket of each priority may wait
local WEEKS = 468
local AGENTS = 36

local seed = 4242
local function rand(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local agents = {}
for a = 1, AGENTS do
  local skills, list = {}, {}
  local picks = 2 + rand(2)
  for _ = 1, picks do
    local c = rand(#CATS) + 1
    if not skills[c] then skills[c] = true; list[#list + 1] = CATS[c] end
  end
  local shift = "day"
  if a % 3 == 0 then shift = "evening" end
  local name = string.format("%s-%d", NAMES[(a - 1) % #NAMES + 1], math.floor((a - 1) / #NAMES) + 1)
  agents[a] = {name = name, skills = skills, skill_list = list, speed = 1 + rand(3),
               shift = shift, busy = nil, finished = 0, worked = 0, idle = 0}
end

local function on_duty(agent, hour)
  local dayhour, weekday = hour % 24, math.floor(hour / 24) % 7
  if agent.shift == "day" then
    return weekday < 5 and dayhour >= 8 and dayhour < 16
  end
  return dayhour >= 16
end

local function pick_priority()
  local r = rand(10)
  if r == 0 then return 1 elseif r < 3 then return 2 elseif r < 7 then return 3 end
  return 4
end

local tickets, queue = {}, {}
local cat_count, cat_hours, cat_worst = {}, {}, {}
for c = 1, #CATS do cat_count[c] = 0; cat_hours[c] = 0; cat_worst[c] = 0 end
local prio_closed = {0, 0, 0, 0}
local week_opened, week_closed, week_breaches, reopened = 0, 0, 0, 0

for hour = 0, WEEKS * 168 - 1 do
  local dayhour, weekday = hour % 24, math.floor(hour / 24) % 7
  local arrivals
  if weekday < 5 and dayhour >= 8 and dayhour < 18 then
    arrivals = rand(11)
  elseif rand(8) == 0 then
    arrivals = 1
  else
    arrivals = 0
  end
  for _ = 1, arrivals do
    local p = pick_priority()
    local effort = 2 + rand(19)
    local t = {id = #tickets, cat = rand(#CATS) + 1, priority = p, effort = effort, left = effort,
               opened = hour, due = hour + PROMISE[p], state = "waiting", agent = 0,
               escalations = 0, reopens = 0}
    tickets[#tickets + 1] = t
    queue[#queue + 1] = t
    week_opened = week_opened + 1
  end

  for _, t in ipairs(queue) do
    if t.state == "waiting" and hour >= t.due then
      week_breaches = week_breaches + 1
      if t.priority > 1 then t.priority = t.priority - 1 end
      t.escalations = t.escalations + 1
      t.due = hour + PROMISE[t.priority]
    end
  end

  for a, agent in ipairs(agents) do
    if agent.busy == nil and on_duty(agent, hour) then
      local best = nil
      for _, t in ipairs(queue) do
        if t.state == "waiting" and agent.skills[t.cat] then
          if best == nil or t.priority < best.priority
             or (t.priority == best.priority and t.opened < best.opened) then
            best = t
          end
        end
      end
      if best then
        best.state = "working"
        best.agent = a
        agent.busy = best
      end
    end
  end

  for _, agent in ipairs(agents) do
    if on_duty(agent, hour) then
      local t = agent.busy
      if t then
        agent.worked = agent.worked + 1
        t.left = t.left - agent.speed
        if t.left <= 0 then
          agent.finished = agent.finished + 1
          agent.busy = nil
          if rand(12) == 0 then
            t.state = "waiting"
            t.left = math.floor(t.effort / 2) + 1
            t.reopens = t.reopens + 1
            t.due = hour + PROMISE[t.priority]
            reopened = reopened + 1
          else
            t.state = "done"
            local took = hour + 1 - t.opened
            cat_count[t.cat] = cat_count[t.cat] + 1
            cat_hours[t.cat] = cat_hours[t.cat] + took
            if took > cat_worst[t.cat] then cat_worst[t.cat] = took end
            prio_closed[t.priority] = prio_closed[t.priority] + 1
            week_closed = week_closed + 1
          end
        end
      else
        agent.idle = agent.idle + 1
      end
    end
  end

  local still = {}
  for _, t in ipairs(queue) do
    if t.state ~= "done" then still[#still + 1] = t end
  end
  queue = still

  if hour % 6048 == 6047 then
    local waiting, oldest = 0, 0
    for _, t in ipairs(queue) do
      if t.state == "waiting" then
        waiting = waiting + 1
        if hour + 1 - t.opened > oldest then oldest = hour + 1 - t.opened end
      end
    end
    print(string.format("week %d: opened %d, closed %d, open %d (waiting %d, oldest %dh), late %d",
      math.floor(hour / 168) + 1, week_opened, week_closed, #queue, waiting, oldest, week_breaches))
    week_opened, week_closed, week_breaches = 0, 0, 0
  end
end

for _, agent in ipairs(agents) do
  print(string.format("%s (%s, speed %d, %s): finished %d, worked %dh, idle %dh",
    agent.name, agent.shift, agent.speed, table.concat(agent.skill_list, "/"),
    agent.finished, agent.worked, agent.idle))
end
for c = 1, #CATS do
  local mean = 0
  if cat_count[c] > 0 then mean = cat_hours[c] / cat_count[c] end
  print(string.format("%s: closed %d, mean %.2fh, worst %dh", CATS[c], cat_count[c], mean, cat_worst[c]))
end
local most, most_id = 0, -1
for _, t in ipairs(tickets) do
  if t.escalations > most then most = t.escalations; most_id = t.id end
end
print(string.format("closed by final priority: %d %d %d %d; reopened %d; tickets %d",
  prio_closed[1], prio_closed[2], prio_closed[3], prio_closed[4], reopened, #tickets))
print(string.format("most escalated: ticket %d, %d times", most_id, most))
