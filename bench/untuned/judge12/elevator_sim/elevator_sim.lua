-- An elevator bank: riders turn up at random floors wanting other floors,
-- and six cars serve them tick by tick (let off, take on riders going the
-- car's way, go on while there is somewhere to go that way). It prints the
-- state now and then and the waiting and trip times at the end.

local function next_seed(s) return (s * 16807) % 2147483647 end

local function direction(a, b)
  if b > a then return 1 elseif b < a then return -1 else return 0 end
end

-- Keep going while a target lies ahead, else turn, else head for the
-- nearest target when standing.
local function next_direction(floor, dir, riders, waiting)
  local targets = {}
  if #riders > 0 then
    for i, r in ipairs(riders) do targets[i] = r.to end
  else
    for i, r in ipairs(waiting) do targets[i] = r.from end
  end
  local above, below, nearest, best = 0, 0, -1, 1000
  for _, t in ipairs(targets) do
    if t > floor then above = above + 1 end
    if t < floor then below = below + 1 end
    local d = math.abs(t - floor)
    if d < best then best, nearest = d, t end
  end
  if dir == 1 then
    if above > 0 then return 1 end
    if below > 0 then return -1 end
  end
  if dir == -1 then
    if below > 0 then return -1 end
    if above > 0 then return 1 end
  end
  if nearest >= 0 then return direction(floor, nearest) end
  return 0
end

local function tally(st, kind, v)
  if kind == "arrive" then
    st.arrived = st.arrived + 1
  elseif kind == "board" then
    st.boarded = st.boarded + 1
    st.wait_sum = st.wait_sum + v
  else
    st.delivered = st.delivered + 1
    st.trip_sum = st.trip_sum + v
    if v > st.max_trip then st.max_trip = v end
  end
end

-- One car's turn at its floor; answers the riders still waiting.
local function serve(car, waiting, now, capacity, stats)
  -- Riders for this floor get off.
  local kept = {}
  for _, r in ipairs(car.riders) do
    if r.to == car.floor then
      tally(stats, "drop", now - r.born)
      car.carried = car.carried + 1
    else
      kept[#kept + 1] = r
    end
  end
  local dir = car.dir
  if #kept == 0 then dir = 0 end
  -- Riders waiting here get on when they go the car's way.
  local still = {}
  for _, r in ipairs(waiting) do
    local way = direction(r.from, r.to)
    if r.from == car.floor and #kept < capacity and (dir == 0 or way == dir) then
      kept[#kept + 1] = r
      tally(stats, "board", now - r.born)
      if dir == 0 then dir = way end
    else
      still[#still + 1] = r
    end
  end
  dir = next_direction(car.floor, dir, kept, still)
  if dir ~= 0 then car.moves = car.moves + 1 end
  car.riders = kept
  car.dir = dir
  car.floor = car.floor + dir
  return still
end

local function floors_of(cars)
  local t = {}
  for i, c in ipairs(cars) do t[i] = string.format("%d", c.floor) end
  return table.concat(t, " ")
end

local floors, capacity, ticks = 30, 10, 250000
local cars = {}
for i = 0, 5 do
  cars[#cars + 1] = { id = i, floor = i * 5, dir = 0, riders = {}, moves = 0, carried = 0 }
end
local waiting = {}
local stats = { arrived = 0, boarded = 0, delivered = 0, wait_sum = 0, trip_sum = 0, max_trip = 0 }
local most_waiting = 0
local s = 4242
for t = 0, ticks - 1 do
  s = next_seed(s)
  if s % 100 < 60 then
    s = next_seed(s)
    local from = s % floors
    s = next_seed(s)
    local to = (from + 1 + s % (floors - 1)) % floors
    waiting[#waiting + 1] = { from = from, to = to, born = t }
    tally(stats, "arrive", from)
  end
  for _, car in ipairs(cars) do
    waiting = serve(car, waiting, t, capacity, stats)
  end
  if #waiting > most_waiting then most_waiting = #waiting end
  if (t + 1) % 25000 == 0 then
    print(string.format("tick %d waiting %d floors %s", t + 1, #waiting, floors_of(cars)))
  end
end
print(string.format("arrived %d boarded %d delivered %d still waiting %d most waiting %d",
  stats.arrived, stats.boarded, stats.delivered, #waiting, most_waiting))
print(string.format("wait sum %d trip sum %d longest trip %d", stats.wait_sum, stats.trip_sum, stats.max_trip))
print(string.format("mean wait %.4f mean trip %.4f", stats.wait_sum / stats.boarded, stats.trip_sum / stats.delivered))
for _, c in ipairs(cars) do
  print(string.format("car %d moves %d carried %d aboard %d", c.id, c.moves, c.carried, #c.riders))
end
