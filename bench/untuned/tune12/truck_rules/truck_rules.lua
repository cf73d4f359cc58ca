-- Parcels packed into trucks: 800 days of parcels (volume, weight,
-- destination), each day packed by six rules into trucks with a volume and
-- a weight limit, and the figures of each rule over the whole run.
local TRUCK_VOL, TRUCK_WT, DESTS, DAYS = 100, 160, 5, 800

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_day(seed, n)
  local ps, s = {}, seed
  for i = 1, n do
    s = next_seed(s); local vol = 2 + s % 29
    s = next_seed(s); local wt = 1 + s % 45
    s = next_seed(s); local dest = s % DESTS
    ps[i] = { vol = vol, wt = wt, dest = dest }
  end
  return ps, s
end

local function fits(uv, uw, i, p)
  return uv[i] + p.vol <= TRUCK_VOL and uw[i] + p.wt <= TRUCK_WT
end

local function tally(uv)
  local full = 0
  for i = 1, #uv do if uv[i] >= 90 then full = full + 1 end end
  return #uv, full
end

local function pack_first(ps)
  local uv, uw = {}, {}
  for k = 1, #ps do
    local p = ps[k]
    local at = nil
    for i = 1, #uv do
      if fits(uv, uw, i, p) then at = i; break end
    end
    if at == nil then
      uv[#uv + 1] = p.vol; uw[#uw + 1] = p.wt
    else
      uv[at] = uv[at] + p.vol; uw[at] = uw[at] + p.wt
    end
  end
  return tally(uv)
end

local function pack_choosing(ps, best)
  local uv, uw = {}, {}
  for k = 1, #ps do
    local p = ps[k]
    local at, room = nil, 0
    for i = 1, #uv do
      if fits(uv, uw, i, p) then
        local left = TRUCK_VOL - uv[i] - p.vol
        if at == nil then at, room = i, left
        elseif best then
          if left < room then at, room = i, left end
        elseif left > room then at, room = i, left end
      end
    end
    if at == nil then
      uv[#uv + 1] = p.vol; uw[#uw + 1] = p.wt
    else
      uv[at] = uv[at] + p.vol; uw[at] = uw[at] + p.wt
    end
  end
  return tally(uv)
end

local function sorted_by_volume(ps)
  local out = {}
  for k = 1, #ps do
    local p = ps[k]
    local j = #out + 1
    while j > 1 and out[j - 1].vol < p.vol do
      out[j] = out[j - 1]; j = j - 1
    end
    out[j] = p
  end
  return out
end

local function pack_by_destination(ps)
  local trucks, full = 0, 0
  for d = 0, DESTS - 1 do
    local mine = {}
    for _, p in ipairs(ps) do if p.dest == d then mine[#mine + 1] = p end end
    local t, f = pack_first(mine)
    trucks, full = trucks + t, full + f
  end
  return trucks, full
end

local function pack_next(ps)
  local uv, uw = {}, {}
  for k = 1, #ps do
    local p = ps[k]
    local last = #uv
    if last >= 1 and fits(uv, uw, last, p) then
      uv[last] = uv[last] + p.vol; uw[last] = uw[last] + p.wt
    else
      uv[last + 1] = p.vol; uw[last + 1] = p.wt
    end
  end
  return tally(uv)
end

local function pack(rule, ps)
  if rule == 0 then return pack_first(ps)
  elseif rule == 1 then return pack_choosing(ps, true)
  elseif rule == 2 then return pack_choosing(ps, false)
  elseif rule == 3 then return pack_first(sorted_by_volume(ps))
  elseif rule == 4 then return pack_by_destination(ps)
  else return pack_next(ps) end
end

local names = { "first fit", "best fit", "worst fit", "first fit decreasing", "by destination", "next fit" }
local trucks, full, worst, wins = {}, {}, {}, {}
for r = 1, 6 do trucks[r], full[r], worst[r], wins[r] = 0, 0, 0, 0 end
local total_vol, total_wt, parcels = 0, 0, 0
local seed = 12345
for day = 0, DAYS - 1 do
  seed = next_seed(seed)
  local n = 240 + seed % 121
  local ps
  ps, seed = make_day(seed, n)
  for k = 1, n do
    total_vol = total_vol + ps[k].vol
    total_wt = total_wt + ps[k].wt
  end
  parcels = parcels + n
  local fewest = 0
  local counts = {}
  for r = 1, 6 do
    local t, f = pack(r - 1, ps)
    counts[r] = t
    trucks[r] = trucks[r] + t
    full[r] = full[r] + f
    if t > worst[r] then worst[r] = t end
    if r == 1 then fewest = t elseif t < fewest then fewest = t end
  end
  for r = 1, 6 do
    if counts[r] == fewest then wins[r] = wins[r] + 1 end
  end
  if day % 100 == 0 then
    print(string.format("day %d: %d parcels, trucks %s", day, n, table.concat(counts, " ")))
  end
end
print(string.format("%d parcels, volume %d, weight %d", parcels, total_vol, total_wt))
for r = 1, 6 do
  local fill = 100 * total_vol / (trucks[r] * TRUCK_VOL)
  print(string.format("%s: %d trucks, fill %.2f%%, %d near full, worst day %d, fewest on %d days",
    names[r], trucks[r], fill, full[r], worst[r], wins[r]))
end
