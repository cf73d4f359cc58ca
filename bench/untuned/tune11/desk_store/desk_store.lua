-- A help desk hour by hour: the twin of main.tovu, its state kept in one
-- table of keys as the tovu program keeps it in the key-value store.

local WEEKS, AGENTS = 468, 36
local store = {}

local function rnd(n)
  local s = ((store.seed or 2024) * 48271) % 2147483647
  store.seed = s
  return s % n
end

local function promise(p)
  if p == 0 then return 1 elseif p == 1 then return 4 elseif p == 2 then return 12 else return 48 end
end

local function waiting(t) return t.state.tag == "Waiting" or t.state.tag == "Escalated" end
local function escalations_of(t) if t.state.tag == "Escalated" then return t.state.v end return t.escalations end

local function on_shift(a, hour)
  local h = hour % 24
  if a.shift == 0 then return h >= 6 and h < 14 else return h >= 14 and h < 22 end
end

local function key(kind, n) return kind .. "/" .. tostring(n) end
local function get(k, d) local v = store[k]; if v == nil then return d end return v end
local function add(k, by) store[k] = get(k, 0) + by end
local function bump(kind, n, by) add(key(kind, n), by) end
local function list(k) local l = store[k]; if l == nil then l = {}; store[k] = l end return l end
local function ticket(id) return list("tickets")[id + 1] end
local function put(t) list("tickets")[t.id + 1] = t end
local function enqueue(p, id) local q = list(key("queue", p)); q[#q + 1] = id end

local function T(id, cat, prio, opened, due, state, esc, re)
  return {id = id, cat = cat, prio = prio, opened = opened, due = due, state = state, escalations = esc, reopens = re}
end
local function A(id, shift, busy, tk, solved, seen)
  return {id = id, shift = shift, busy_until = busy, ticket = tk, solved = solved, escalated_seen = seen}
end
local WAITING = {tag = "Waiting"}

local function take(p)
  local q = list(key("queue", p))
  local hk = key("head", p)
  local h = get(hk, 0)
  local n = #q
  local got = -1
  while h < n and got < 0 do
    local id = q[h + 1]
    local t = ticket(id)
    if waiting(t) and t.prio == p then got = id end
    h = h + 1
  end
  store[hk] = h
  return got
end

local function next_ticket()
  local p, got = 0, -1
  while p < 4 and got < 0 do got = take(p); p = p + 1 end
  return got
end

local function arrive(hour)
  local tl = list("tickets")
  local id = #tl
  local prio = rnd(4)
  local cat = rnd(5)
  tl[id + 1] = T(id, cat, prio, hour, hour + promise(prio), WAITING, 0, 0)
  enqueue(prio, id)
  bump("opened", cat, 1)
end

local function finish(ag, hour)
  local t = ticket(ag.ticket)
  bump("closed", t.cat, 1)
  bump("wait", t.cat, hour - t.opened)
  if rnd(25) == 0 then
    put(T(t.id, t.cat, t.prio, t.opened, hour + promise(t.prio), WAITING, t.escalations, t.reopens + 1))
    enqueue(t.prio, t.id)
    add("reopened", 1)
  else
    put(T(t.id, t.cat, t.prio, t.opened, t.due, {tag = "Closed", v = hour}, t.escalations, t.reopens))
  end
  local seen = ag.escalated_seen
  if t.escalations > 0 then seen = seen + 1 end
  return A(ag.id, ag.shift, ag.busy_until, -1, ag.solved + 1, seen)
end

local function waiting_now()
  local n = 0
  for p = 0, 3 do
    local q = list(key("queue", p))
    for i = get(key("head", p), 0), #q - 1 do
      local t = ticket(q[i + 1])
      if waiting(t) and t.prio == p then n = n + 1 end
    end
  end
  return n
end

for a = 0, AGENTS - 1 do store[key("agent", a)] = A(a, a % 2, 0, -1, 0, 0) end
store.tickets = {}
for p = 0, 3 do store[key("queue", p)] = {} end
for hour = 0, WEEKS * 168 - 1 do
  local h = hour % 24
  local arrivals
  if h >= 8 and h < 20 then arrivals = rnd(5) else arrivals = rnd(3) end
  for _ = 1, arrivals do arrive(hour) end
  for a = 0, AGENTS - 1 do
    local ag = store[key("agent", a)]
    if ag.ticket >= 0 and ag.busy_until <= hour then ag = finish(ag, hour) end
    if ag.ticket < 0 and on_shift(ag, hour) then
      local id = next_ticket()
      if id >= 0 then
        local t = ticket(id)
        put(T(id, t.cat, t.prio, t.opened, t.due, {tag = "Working", v = a}, t.escalations, t.reopens))
        ag = A(ag.id, ag.shift, hour + 2 + rnd(10), id, ag.solved, ag.escalated_seen)
      end
    end
    store[key("agent", a)] = ag
  end
  for p = 1, 3 do
    local q = list(key("queue", p))
    local n = #q
    for i = get(key("head", p), 0), n - 1 do
      local id = q[i + 1]
      local t = ticket(id)
      if waiting(t) and t.prio == p and t.due < hour then
        put(T(id, t.cat, p - 1, t.opened, hour + promise(p - 1), {tag = "Escalated", v = escalations_of(t) + 1}, t.escalations + 1, t.reopens))
        enqueue(p - 1, id)
        bump("escalated", t.cat, 1)
        add("escalated", 1)
      end
    end
  end
  if hour % (168 * 36) == 0 then
    print("week " .. math.floor(hour / 168) .. " tickets " .. #store.tickets .. " waiting " .. waiting_now() .. " escalated " .. get("escalated", 0) .. " reopened " .. get("reopened", 0))
  end
end
for a = 0, AGENTS - 1 do
  local ag = store[key("agent", a)]
  print("agent " .. ag.id .. " shift " .. ag.shift .. " solved " .. ag.solved .. " escalated ones " .. ag.escalated_seen .. " busy " .. (ag.ticket >= 0 and "yes" or "no"))
end
for c = 0, 4 do
  local closed = get(key("closed", c), 0)
  print("category " .. c .. " opened " .. get(key("opened", c), 0) .. " closed " .. closed .. " escalated " .. get(key("escalated", c), 0) .. " mean wait " .. string.format("%.2f", get(key("wait", c), 0) / closed))
end
local most = 0
local tl = store.tickets
for i = 0, #tl - 1 do
  if tl[i + 1].escalations > tl[most + 1].escalations then most = i end
end
local m = tl[most + 1]
print("most escalated " .. m.id .. " category " .. m.cat .. " priority " .. m.prio .. " times " .. m.escalations .. " reopened " .. m.reopens .. " state " .. m.state.tag)
