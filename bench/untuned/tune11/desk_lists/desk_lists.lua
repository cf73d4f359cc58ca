-- A help desk hour by hour: the twin of main.tovu, its lists rebuilt by
-- small map, filter and find functions as the tovu program's are.

local WEEKS, AGENTS = 468, 36
local store = {}
local function st_get(k, d) local v = store[k]; if v == nil then return d end return v end
local function st_add(k, n) store[k] = st_get(k, 0) + n end

local function map(xs, f) local out = {}; for i = 1, #xs do out[i] = f(xs[i]) end return out end
local function filter(xs, f) local out = {}; for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end return out end
local function find(xs, f) for i = 1, #xs do if f(xs[i]) then return xs[i] end end return nil end

local function rnd(n)
  local s = (st_get("seed", 777) * 16807) % 2147483647
  store.seed = s
  return s % n
end

local function promise(p)
  if p == 0 then return 1 elseif p == 1 then return 4 elseif p == 2 then return 12 else return 48 end
end

local function T(id, cat, prio, opened, due, state, esc, re)
  return {id = id, cat = cat, prio = prio, opened = opened, due = due, state = state, escalations = esc, reopens = re}
end
local function A(id, shift, busy, tk, solved) return {id = id, shift = shift, busy_until = busy, ticket = tk, solved = solved} end
local WAITING = {tag = "Waiting"}

local function is_waiting(t) return t.state.tag == "Waiting" or t.state.tag == "Escalated" end
local function is_closed(t) return t.state.tag == "Closed" end
local function worked_by(t) if t.state.tag == "Working" then return t.state.v end return -1 end
local function on_shift(a, hour)
  local h = hour % 24
  if a.shift == 0 then return h >= 7 and h < 15 else return h >= 15 and h < 23 end
end
local function overdue(t, hour) return is_waiting(t) and t.prio > 0 and t.due < hour end
local function escalate(t, hour)
  st_add("escalated/" .. tostring(t.cat), 1)
  return T(t.id, t.cat, t.prio - 1, t.opened, hour + promise(t.prio - 1), {tag = "Escalated", v = t.escalations + 1}, t.escalations + 1, t.reopens)
end
local function close(t, hour)
  st_add("closed/" .. tostring(t.cat), 1)
  st_add("waited/" .. tostring(t.cat), hour - t.opened)
  if rnd(25) == 0 then
    st_add("reopened", 1)
    return T(t.id, t.cat, t.prio, t.opened, hour + promise(t.prio), WAITING, t.escalations, t.reopens + 1)
  end
  return T(t.id, t.cat, t.prio, t.opened, t.due, {tag = "Closed", v = hour}, t.escalations, t.reopens)
end
local function most_urgent(open)
  local p, found = 0, nil
  while p < 4 and found == nil do
    found = find(open, function(t) return is_waiting(t) and t.prio == p end)
    p = p + 1
  end
  return found
end
local function better(a, b) if b.escalations > a.escalations then return b end return a end

local agents = {}
for a = 0, AGENTS - 1 do agents[a + 1] = A(a, a % 2, 0, -1, 0) end
local open = {}
local most = T(-1, 0, 0, 0, 0, WAITING, -1, 0)
local count = 0
for hour = 0, WEEKS * 168 - 1 do
  local h = hour % 24
  local arrivals
  if h >= 8 and h < 20 then arrivals = rnd(5) else arrivals = rnd(3) end
  for _ = 1, arrivals do
    local prio = rnd(4)
    local cat = rnd(5)
    st_add("opened/" .. tostring(cat), 1)
    open[#open + 1] = T(count, cat, prio, hour, hour + promise(prio), WAITING, 0, 0)
    count = count + 1
  end
  local done = filter(agents, function(a) return a.ticket >= 0 and a.busy_until <= hour end)
  local done_ids = map(done, function(a) return a.ticket end)
  open = map(open, function(t)
    if find(done_ids, function(d) return d == t.id end) == nil then return t end
    return close(t, hour)
  end)
  agents = map(agents, function(a)
    if a.ticket >= 0 and a.busy_until <= hour then return A(a.id, a.shift, a.busy_until, -1, a.solved + 1) end
    return a
  end)
  for i = 0, AGENTS - 1 do
    local a = agents[i + 1]
    if a.ticket < 0 and on_shift(a, hour) then
      local t = most_urgent(open)
      if t ~= nil then
        open = map(open, function(u)
          if u.id == t.id then return T(u.id, u.cat, u.prio, u.opened, u.due, {tag = "Working", v = a.id}, u.escalations, u.reopens) end
          return u
        end)
        agents[i + 1] = A(a.id, a.shift, hour + 2 + rnd(10), t.id, a.solved)
      end
    end
  end
  open = map(open, function(t) if overdue(t, hour) then return escalate(t, hour) end return t end)
  local gone = filter(open, is_closed)
  for j = 1, #gone do most = better(most, gone[j]) end
  open = filter(open, function(t) return not is_closed(t) end)
  if hour % (168 * 36) == 0 then
    print("week " .. math.floor(hour / 168) .. " tickets " .. count .. " open " .. #open .. " waiting " .. #filter(open, is_waiting) .. " escalated " .. (st_get("escalated/0", 0) + st_get("escalated/1", 0) + st_get("escalated/2", 0) + st_get("escalated/3", 0) + st_get("escalated/4", 0)) .. " reopened " .. st_get("reopened", 0))
  end
end
for _, a in ipairs(agents) do
  print("agent " .. a.id .. " shift " .. a.shift .. " solved " .. a.solved .. " working on " .. a.ticket)
end
for c = 0, 4 do
  local key = tostring(c)
  print("category " .. c .. " opened " .. st_get("opened/" .. key, 0) .. " closed " .. st_get("closed/" .. key, 0) .. " escalated " .. st_get("escalated/" .. key, 0) .. " mean wait " .. string.format("%.2f", st_get("waited/" .. key, 0) / st_get("closed/" .. key, 1)))
end
for j = 1, #open do most = better(most, open[j]) end
print("still open " .. #open .. " working " .. #filter(open, function(t) return worked_by(t) >= 0 end))
print("most escalated " .. most.id .. " category " .. most.cat .. " times " .. most.escalations .. " reopened " .. most.reopens .. " state " .. most.state.tag)
