-- Hotel booking ledger: rooms of three kinds, a calendar of nights per
-- room, a season of requests (book, cancel, stay longer) as they come in
-- day by day, and a report of each season.

local NIGHTS = 365
local GUESTS = 150
local REQUESTS = 45000
local FIRST = {"Ana", "Ben", "Cleo", "Dev", "Eli", "Fay", "Gus", "Hana", "Ivo", "Jun"}
local LAST = {"Abbot", "Brook", "Crane", "Dale", "Ewing", "Frost", "Gale", "Hart", "Irons", "Jory", "Keel", "Lund", "Marsh", "North", "Oakes"}
local KIND_NAMES = {"single", "double", "suite"}
local RATES = {80, 120, 250}

local function next_seed(s) return (s * 16807) % 2147483647 end

local function guest_name(g)
  return FIRST[g % 10 + 1] .. " " .. LAST[math.floor(g / 10) + 1]
end

local function make_rooms()
  local rooms = {}
  for i = 0, 95 do
    local kind = 0
    if i % 5 == 4 then kind = 2 elseif i % 5 >= 2 then kind = 1 end
    local number = (1 + math.floor(i / 12)) * 100 + 1 + i % 12
    rooms[#rooms + 1] = {number = number, kind = kind, rate = RATES[kind + 1]}
  end
  return rooms
end

-- Rooms and nights count from 0; the calendar is one flat table.
local function free_for(occ, room, from, count)
  if from + count > NIGHTS then return false end
  local base = room * NIGHTS
  for n = from, from + count - 1 do
    if occ[base + n + 1] >= 0 then return false end
  end
  return true
end

-- The first room of the kind free for all those nights, or -1.
local function find_room(rooms, occ, kind, from, count)
  for r = 0, #rooms - 1 do
    if rooms[r + 1].kind == kind and free_for(occ, r, from, count) then return r end
  end
  return -1
end

local function mark(occ, room, from, count, id)
  local base = room * NIGHTS
  for n = from, from + count - 1 do
    occ[base + n + 1] = id
  end
end

local function run_season(season, rooms, seed)
  local occ = {}
  for i = 1, #rooms * NIGHTS do occ[i] = -1 end
  local spent = {}
  for g = 0, GUESTS - 1 do spent[g] = 0 end
  local bookings = {}
  local refused, upgrades, cancelled, fees, extended, not_extended = 0, 0, 0, 0, 0, 0
  for k = 0, REQUESTS - 1 do
    local today = math.floor(k * (NIGHTS - 40) / REQUESTS)
    seed = next_seed(seed)
    local roll = seed % 10
    if roll < 7 then
      seed = next_seed(seed)
      local guest = seed % GUESTS
      seed = next_seed(seed)
      local kind = seed % 3
      seed = next_seed(seed)
      local nights = 1 + seed % 7
      seed = next_seed(seed)
      local arrive = today + 1 + seed % 30
      local r = find_room(rooms, occ, kind, arrive, nights)
      local rate = 0
      if r >= 0 then
        rate = rooms[r + 1].rate
      elseif kind < 2 then
        -- Offer the next kind up at the price asked for.
        r = find_room(rooms, occ, kind + 1, arrive, nights)
        if r >= 0 then
          rate = RATES[kind + 1]
          upgrades = upgrades + 1
        end
      end
      if r >= 0 then
        local id = #bookings
        mark(occ, r, arrive, nights, id)
        bookings[id + 1] = {id = id, guest = guest, room = r, arrive = arrive, nights = nights, rate = rate, held = true, fee = 0}
        spent[guest] = spent[guest] + nights * rate
      else
        refused = refused + 1
      end
    elseif roll < 9 then
      seed = next_seed(seed)
      local id = seed % (#bookings + 1)
      if id < #bookings then
        local b = bookings[id + 1]
        if b.held then
          mark(occ, b.room, b.arrive, b.nights, -1)
          local fee = 0
          if b.arrive - today <= 3 then fee = b.rate end
          fees = fees + fee
          cancelled = cancelled + 1
          spent[b.guest] = spent[b.guest] - b.nights * b.rate + fee
          b.held = false
          b.fee = fee
        end
      end
    else
      seed = next_seed(seed)
      local id = seed % (#bookings + 1)
      seed = next_seed(seed)
      local extra = 1 + seed % 3
      if id < #bookings then
        local b = bookings[id + 1]
        if b.held then
          if free_for(occ, b.room, b.arrive + b.nights, extra) then
            mark(occ, b.room, b.arrive + b.nights, extra, id)
            spent[b.guest] = spent[b.guest] + extra * b.rate
            b.nights = b.nights + extra
            extended = extended + 1
          else
            not_extended = not_extended + 1
          end
        end
      end
    end
  end
  print(string.format("season %d: %d bookings, %d refused, %d upgraded, %d cancelled (%d in fees), %d stays longer, %d could not",
    season, #bookings, refused, upgrades, cancelled, fees, extended, not_extended))
  for kind = 0, 2 do
    local sold, cap = 0, 0
    for r = 0, #rooms - 1 do
      if rooms[r + 1].kind == kind then
        cap = cap + NIGHTS
        for n = 0, NIGHTS - 1 do
          if occ[r * NIGHTS + n + 1] >= 0 then sold = sold + 1 end
        end
      end
    end
    local revenue = 0
    for i = 1, #bookings do
      local b = bookings[i]
      if b.held and rooms[b.room + 1].kind == kind then revenue = revenue + b.nights * b.rate end
    end
    print(string.format("  %s: %d of %d nights sold (%d per mille), revenue %d", KIND_NAMES[kind + 1], sold, cap, math.floor(1000 * sold / cap), revenue))
  end
  local best = 0
  for g = 1, GUESTS - 1 do
    if spent[g] > spent[best] then best = g end
  end
  local fee_total = 0
  for i = 1, #bookings do
    if not bookings[i].held then fee_total = fee_total + bookings[i].fee end
  end
  local check = 0
  for i = 0, #occ - 1 do
    check = (check + (occ[i + 1] + 1) * (i % 7 + 1)) % 1000000007
  end
  print(string.format("  best guest %s (room nights worth %d), fees again %d, check %d", guest_name(best), spent[best], fee_total, check))
  return seed
end

local rooms = make_rooms()
print(string.format("%d rooms, first %d (%s), last %d (%s)", #rooms, rooms[1].number, KIND_NAMES[rooms[1].kind + 1], rooms[#rooms].number, KIND_NAMES[rooms[#rooms].kind + 1]))
local seed = 777
for season = 1, 12 do
  seed = run_season(season, rooms, seed)
end
