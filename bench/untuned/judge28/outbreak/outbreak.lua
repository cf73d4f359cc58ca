-- Outbreak: the people of a town meet at home, at work or school and in
-- the street, and an illness spreads among them day by day. Four ways of
-- living with it are tried on the same town.

local PLACE_SIZE = 25
local DAYS = 200
local AGES = { "child", "adult", "senior" }

-- The town's own random numbers (Park-Miller).
local seed = 1
local function rand_int(n)
  seed = seed * 16807 % 2147483647
  return seed % n
end

local function make_town(n)
  seed = 20250101
  local people = {}
  local i = 1
  while i <= n do
    local size = 1 + rand_int(5)
    if i - 1 + size > n then size = n - i + 1 end
    for j = 0, size - 1 do
      local age
      if j < 2 then
        if rand_int(4) == 0 then age = 2 else age = 1 end
      else
        age = 0
      end
      people[i + j] = { home = i, home_size = size, place = -1, age = age }
    end
    i = i + size
  end
  -- Everybody but the seniors goes to a work place or a school; the
  -- places are runs of a shuffled list of those people.
  local staff = {}
  for k = 1, n do
    if people[k].age ~= 2 then staff[#staff + 1] = k end
  end
  for k = #staff, 2, -1 do
    local r = rand_int(k) + 1
    staff[k], staff[r] = staff[r], staff[k]
  end
  for k = 1, #staff do
    people[staff[k]].place = math.floor((k - 1) / PLACE_SIZE)
  end
  return { people = people, staff = staff, size = n }
end

-- Who person i meets today: {who, chance in thousandths} pairs.
local function contacts_of(town, plan, i, places_open)
  local p = town.people[i]
  local out = {}
  for m = p.home, p.home + p.home_size - 1 do
    if m ~= i then out[#out + 1] = { m, plan.p_home } end
  end
  if places_open and p.place >= 0 then
    local first = p.place * PLACE_SIZE
    local count = math.min(PLACE_SIZE, #town.staff - first)
    for _ = 1, 6 do
      out[#out + 1] = { town.staff[first + 1 + rand_int(count)], plan.p_work }
    end
  end
  for _ = 1, 3 do
    out[#out + 1] = { rand_int(town.size) + 1, plan.p_street }
  end
  return out
end

local function count_of(state, v)
  local c = 0
  for i = 1, #state do
    if state[i] == v then c = c + 1 end
  end
  return c
end

local function run(town, plan)
  print("== " .. plan.name .. " ==")
  seed = plan.seed
  local n = town.size
  local people = town.people
  -- 0 well, 1 caught it, 2 infectious, 3 recovered
  local state, timer = {}, {}
  for i = 1, n do state[i] = 0; timer[i] = 0 end
  local caught = { [0] = 0, 0, 0 }
  for _ = 1, 12 do
    local who = rand_int(n) + 1
    if state[who] == 0 then
      state[who] = 2
      timer[who] = 3 + rand_int(5)
      local age = people[who].age
      caught[age] = caught[age] + 1
    end
  end
  local places_open = true
  local closed_days, closings = 0, 0
  local peak, peak_day = 0, 0
  for day = 1, DAYS do
    -- Spreading, from everyone infectious this morning.
    for i = 1, n do
      if state[i] == 2 then
        local met = contacts_of(town, plan, i, places_open)
        for c = 1, #met do
          local m = met[c][1]
          if state[m] == 0 and rand_int(1000) < met[c][2] then
            state[m] = 1
            timer[m] = 2 + rand_int(3)
            local age = people[m].age
            caught[age] = caught[age] + 1
          end
        end
      end
    end
    -- The illness runs its course.
    local sick = 0
    for i = 1, n do
      local s = state[i]
      if s == 1 or s == 2 then
        local t = timer[i] - 1
        if t == 0 then
          if s == 1 then
            state[i] = 2
            t = 3 + rand_int(5)
          else
            state[i] = 3
          end
        end
        timer[i] = t
        if state[i] == 2 then sick = sick + 1 end
      end
    end
    if sick > peak then peak, peak_day = sick, day end
    -- Work places and schools close when too many are ill.
    if places_open and sick * 1000 > plan.close_at * n then
      places_open = false
      closings = closings + 1
    elseif not places_open and sick * 1000 < plan.open_at * n then
      places_open = true
    end
    if not places_open then closed_days = closed_days + 1 end
    if day % 20 == 0 then
      local line = string.format("day %d: well %d caught %d ill %d recovered %d", day,
        count_of(state, 0), count_of(state, 1), sick, count_of(state, 3))
      if places_open then print(line) else print(line .. " (places closed)") end
    end
  end
  print("peak " .. peak .. " ill on day " .. peak_day .. "; places closed " .. closings ..
    " times, " .. closed_days .. " days")
  local in_age = { [0] = 0, 0, 0 }
  for i = 1, n do
    local a = people[i].age
    in_age[a] = in_age[a] + 1
  end
  for a = 0, 2 do
    print(string.format("  %s: %d of %d caught it (%.1f%%)", AGES[a + 1], caught[a], in_age[a],
      100 * caught[a] / in_age[a]))
  end
  return caught[0] + caught[1] + caught[2]
end

local town = make_town(40000)
print("town of " .. town.size .. " people, " .. #town.staff .. " at " ..
  math.ceil(#town.staff / PLACE_SIZE) .. " places")
local function plan(name, p_home, p_work, p_street, close_at, open_at, s)
  return { name = name, p_home = p_home, p_work = p_work, p_street = p_street,
    close_at = close_at, open_at = open_at, seed = s }
end
local plans = {
  plan("carry on", 250, 30, 20, 2000, 0, 11),
  plan("keep apart", 250, 22, 10, 2000, 0, 12),
  plan("close places", 250, 30, 20, 30, 10, 13),
  plan("masks", 180, 20, 12, 50, 15, 14),
}
local total = 0
for k = 1, #plans do
  total = total + run(town, plans[k])
end
print("caught in all four: " .. total)
