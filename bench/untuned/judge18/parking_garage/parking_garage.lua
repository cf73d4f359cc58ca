-- A parking garage over a month: cars arrive by the hour's rate, take the
-- first free spot that fits them, pay by the hour when they leave.
local LEVELS, PER_LEVEL = 5, 60
local LETTERS = "ABCDEFGHJKLMNPRSTUVWXYZ"
local RATE = {60, 45, 30, 30, 45, 120, 300, 680, 900, 750, 520, 450,
              520, 450, 380, 380, 450, 520, 380, 220, 150, 120, 90, 75}
local KIND_NAMES = {"compact", "regular", "electric"}

local function next_seed(s) return (s * 48271) % 2147483647 end

local function spot_type(level, spot)
  if level == 0 and spot < 10 then return 2 end
  if spot >= 48 then return 0 end
  return 1
end

local function plate_of(i)
  local a = i % 23
  local b = (i * 7 + 3) % 23
  return LETTERS:sub(a + 1, a + 1) .. LETTERS:sub(b + 1, b + 1) .. "-" ..
         string.format("%d", 100 + (i * 37) % 900)
end

local function fee_cents(minutes, kind)
  if minutes <= 30 then return 0 end
  local days = math.floor(minutes / 1440)
  local rest = math.ceil((minutes - days * 1440) / 60)
  local total = days * 2000 + math.min(rest * 200, 2000)
  if kind == 2 then total = total + math.ceil(minutes / 60) * 25 end
  return total
end

local function money(cents)
  local c = cents % 100
  local pad = c < 10 and "0" or ""
  return string.format("%d", math.floor(cents / 100)) .. "." .. pad .. string.format("%d", c)
end

-- spots: 0 free, else 1 (taken); returns the spot's index or -1
local function find_spot(spots, kind)
  local prefs
  if kind == 0 then prefs = {0, 1} elseif kind == 2 then prefs = {2, 1} else prefs = {1} end
  for p = 1, #prefs do
    local want = prefs[p]
    for level = 0, LEVELS - 1 do
      for s = 0, PER_LEVEL - 1 do
        local idx = level * PER_LEVEL + s
        if spots[idx + 1] == 0 and spot_type(level, s) == want then return idx end
      end
    end
  end
  return -1
end

local function simulate(days, seed)
  local spots = {}
  for i = 1, LEVELS * PER_LEVEL do spots[i] = 0 end
  local paid, visits = {}, {}
  for i = 1, 400 do paid[i] = 0; visits[i] = 0 end
  local level_use = {0, 0, 0, 0, 0}
  local kind_use = {0, 0, 0}
  local active = {}
  local total_rev, total_in, total_away = 0, 0, 0
  local t = 0
  for day = 1, days do
    local d_in, d_out, d_away, d_peak, d_rev = 0, 0, 0, 0, 0
    for minute = 0, 1439 do
      -- departures
      local kept = {}
      for i = 1, #active do
        local c = active[i]
        if c.leave <= t then
          local f = fee_cents(c.leave - c.arrive, c.kind)
          paid[c.plate + 1] = paid[c.plate + 1] + f
          d_rev = d_rev + f
          d_out = d_out + 1
          spots[c.spot + 1] = 0
        else
          kept[#kept + 1] = c
        end
      end
      active = kept
      -- arrivals
      local hour = math.floor(minute / 60)
      local tries = 1
      seed = next_seed(seed)
      if seed % 1000 < math.floor(RATE[hour + 1] / 3) then tries = 2 end
      for k = 1, tries do
        seed = next_seed(seed)
        if seed % 1000 < RATE[hour + 1] then
          seed = next_seed(seed)
          local r = seed % 100
          local kind = 1
          if r < 20 then kind = 0 elseif r < 30 then kind = 2 end
          seed = next_seed(seed)
          local plate = seed % 400
          seed = next_seed(seed)
          local cls = seed % 10
          seed = next_seed(seed)
          local stay
          if cls < 5 then stay = 20 + seed % 160
          elseif cls < 8 then stay = 420 + seed % 240
          elseif cls < 9 then stay = 900 + seed % 600
          else stay = 1440 + seed % 2880 end
          local spot = find_spot(spots, kind)
          if spot < 0 then
            d_away = d_away + 1
          else
            spots[spot + 1] = 1
            visits[plate + 1] = visits[plate + 1] + 1
            local level = math.floor(spot / PER_LEVEL)
            level_use[level + 1] = level_use[level + 1] + 1
            kind_use[kind + 1] = kind_use[kind + 1] + 1
            active[#active + 1] = {plate = plate, kind = kind, arrive = t, leave = t + stay, spot = spot}
            d_in = d_in + 1
          end
        end
      end
      if #active > d_peak then d_peak = #active end
      t = t + 1
    end
    if day % 5 == 0 then print(string.format("day %d: in %d out %d away %d peak %d revenue %s",
      day, d_in, d_out, d_away, d_peak, money(d_rev))) end
    total_rev = total_rev + d_rev
    total_in = total_in + d_in
    total_away = total_away + d_away
  end
  print(string.format("all days: parked %d turned away %d revenue %s still parked %d",
    total_in, total_away, money(total_rev), #active))
  for l = 1, LEVELS do print(string.format("level %d: %d cars", l - 1, level_use[l])) end
  for k = 1, 3 do print(string.format("%s: %d cars", KIND_NAMES[k], kind_use[k])) end
  -- five best-paying plates, ties to the lower plate number
  local taken = {}
  for n = 1, 5 do
    local best = -1
    for i = 1, 400 do
      if not taken[i] and (best < 0 or paid[i] > paid[best]) then best = i end
    end
    taken[best] = true
    print(string.format("top %d: %s paid %s over %d visits", n, plate_of(best - 1), money(paid[best]), visits[best]))
  end
  return seed
end

local seed = simulate(240, 20270102)
print(string.format("seed %d", seed))
