-- Seat booking on a train: parties ask for seats between two stations,
-- together in a row when they can, by window or aisle; some cancel. Each
-- day the train leaves and the day's sales are reported.

local CARS, ROWS, LEGS = 8, 16, 11
local SEATS = CARS * ROWS * 4
local MOD = 1000000007
-- Column orders: window first, aisle first, as they come.
local ORDERS = {{0, 3, 1, 2}, {1, 2, 0, 3}, {0, 1, 2, 3}}

local seed = 4242
local function rnd(n)
  seed = (seed * 48271) % 2147483647
  return seed % n
end

local function seat_of(car, row, col) return (car * ROWS + row) * 4 + col end

local function seat_free(occ, seat, from, to)
  local base = seat * LEGS + 1
  for leg = from, to - 1 do
    if occ[base + leg] ~= 0 then return false end
  end
  return true
end

local function free_in_row(occ, car, row, from, to, order)
  local out = {}
  for i = 1, 4 do
    local s = seat_of(car, row, order[i])
    if seat_free(occ, s, from, to) then out[#out + 1] = s end
  end
  return out
end

local function take(xs, k)
  if #xs < k then return {} end
  local out = {}
  for i = 1, k do out[i] = xs[i] end
  return out
end

local function mark(occ, seats, from, to, id)
  for _, s in ipairs(seats) do
    for leg = from, to - 1 do occ[s * LEGS + leg + 1] = id end
  end
end

-- The row that fits the party with the fewest seats to spare.
local function best_row(occ, k, from, to, order, lo, hi)
  local best, spare = {}, 5
  for car = lo, hi do
    for row = 0, ROWS - 1 do
      local free = free_in_row(occ, car, row, from, to, order)
      if #free >= k and #free < spare then
        best, spare = free, #free
      end
    end
  end
  return take(best, k)
end

-- Two rows one behind the other, for parties of five or more.
local function two_rows(occ, k, from, to, order, lo, hi)
  for car = lo, hi do
    local above = free_in_row(occ, car, 0, from, to, order)
    for row = 0, ROWS - 2 do
      local below = free_in_row(occ, car, row + 1, from, to, order)
      if #above + #below >= k then
        local both = {}
        for _, s in ipairs(above) do both[#both + 1] = s end
        for _, s in ipairs(below) do both[#both + 1] = s end
        return take(both, k)
      end
      above = below
    end
  end
  return {}
end

-- Any free seats of the cars, first come first taken.
local function scattered(occ, k, from, to, lo, hi)
  local out = {}
  local s, last = seat_of(lo, 0, 0), seat_of(hi, ROWS - 1, 3)
  while s <= last and #out < k do
    if seat_free(occ, s, from, to) then out[#out + 1] = s end
    s = s + 1
  end
  return take(out, k)
end

local function fare_of(party, from, to, first, split)
  local rate = first and 30 or 12
  local fare = (to - from) * rate * party
  if party >= 4 then fare = math.floor(fare * 9 / 10) end
  if split then fare = fare - 5 end
  return fare
end

local function occupancy_sum(occ)
  local sum = 0
  for i = 1, #occ do sum = (sum + i * occ[i]) % MOD end
  return sum
end

local function count_used(occ, lo, hi)
  local n = 0
  for i = lo + 1, hi do
    if occ[i] ~= 0 then n = n + 1 end
  end
  return n
end

local function party_size()
  local r = rnd(20)
  if r < 8 then return 1 elseif r < 13 then return 2 elseif r < 16 then return 3
  elseif r < 18 then return 4 elseif r < 19 then return 5 else return 6 end
end

local function run_day(day, requests, car_legs, boarding, leg_load)
  local occ = {}
  for i = 1, SEATS * LEGS do occ[i] = 0 end
  local books = {}
  local booked, rejected, split_n, cancelled, fares = 0, 0, 0, 0, 0
  for _ = 1, requests do
    if rnd(6) == 0 and #books > 0 then
      local b = books[rnd(#books) + 1]
      if b.live then
        mark(occ, b.seats, b.from, b.to, 0)
        b.live = false
        cancelled = cancelled + 1
        fares = fares - b.fare
      end
    end
    local from = rnd(LEGS)
    local to = from + 1 + rnd(LEGS - from)
    local party = party_size()
    local order = ORDERS[rnd(3) + 1]
    local first = rnd(8) == 0
    local lo = first and 0 or 1
    local hi = first and 0 or CARS - 1
    local seats
    if party <= 4 then
      seats = best_row(occ, party, from, to, order, lo, hi)
    else
      seats = two_rows(occ, party, from, to, order, lo, hi)
    end
    local split = false
    if #seats == 0 then
      seats = scattered(occ, party, from, to, lo, hi)
      split = true
    end
    if #seats == 0 then
      rejected = rejected + 1
    else
      local id = #books + 1
      local fare = fare_of(party, from, to, first, split)
      mark(occ, seats, from, to, id)
      books[id] = {id = id, party = party, from = from, to = to, seats = seats, fare = fare, live = true}
      booked = booked + 1
      if split then split_n = split_n + 1 end
      fares = fares + fare
      boarding[from + 1] = boarding[from + 1] + party
    end
  end
  local sold = count_used(occ, 0, #occ)
  print(string.format("day %d requests=%d booked=%d rejected=%d split=%d cancelled=%d seatlegs=%d fares=%d load=%.1f%% check=%d",
    day, requests, booked, rejected, split_n, cancelled, sold, fares,
    sold * 100 / (SEATS * LEGS), occupancy_sum(occ)))
  for c = 0, CARS - 1 do
    local lo = seat_of(c, 0, 0) * LEGS
    car_legs[c + 1] = car_legs[c + 1] + count_used(occ, lo, lo + ROWS * 4 * LEGS)
  end
  for leg = 0, LEGS - 1 do
    local n = 0
    for s = 0, SEATS - 1 do
      if occ[s * LEGS + leg + 1] ~= 0 then n = n + 1 end
    end
    leg_load[leg + 1] = leg_load[leg + 1] + n
  end
  return fares
end

local car_legs, boarding, leg_load = {}, {}, {}
for c = 1, CARS do car_legs[c] = 0 end
for l = 1, LEGS do boarding[l] = 0; leg_load[l] = 0 end
local total = 0
for day = 1, 26 do
  total = total + run_day(day, 600 + day * 60, car_legs, boarding, leg_load)
end
for c = 0, CARS - 1 do
  print(string.format("car %d seat-legs %d", c, car_legs[c + 1]))
end
print("boarding by station [" .. table.concat(boarding, ", ") .. "]")
local busiest = 0
for leg = 1, LEGS - 1 do
  if leg_load[leg + 1] > leg_load[busiest + 1] then busiest = leg end
end
print(string.format("busiest leg %d with %d seats over all days", busiest, leg_load[busiest + 1]))
print(string.format("fares %d seed %d", total, seed))
