-- An Elo club whose table is ordered by a quicksort of list functions:
-- a filter with comparator closures on the rating splits the records
-- around a pivot and a concatenation joins the sorted parts. Ratings live
-- in the records; a seeded generator pairs the members each round.
local function random_next(s) return (s * 48271) % 2147483647 end

local function filter(xs, f)
  local out = {}
  for _, x in ipairs(xs) do if f(x) then out[#out + 1] = x end end
  return out
end

local function quick(xs)
  if #xs <= 1 then return xs end
  local pivot = xs[1]
  local rest = {}
  for i = 2, #xs do rest[#rest + 1] = xs[i] end
  local higher = filter(rest, function(p) return p.rating > pivot.rating end)
  local lower = filter(rest, function(p) return p.rating <= pivot.rating end)
  local out = quick(higher)
  out[#out + 1] = pivot
  for _, p in ipairs(quick(lower)) do out[#out + 1] = p end
  return out
end

local function expected(a, b) return 1 / (1 + 10 ^ ((b - a) / 400)) end

local function updated(p, score, delta)
  if score == 1 then
    return {name = p.name, rating = p.rating + delta, wins = p.wins + 1, draws = p.draws, losses = p.losses}
  elseif score == 0 then
    return {name = p.name, rating = p.rating + delta, wins = p.wins, draws = p.draws, losses = p.losses + 1}
  end
  return {name = p.name, rating = p.rating + delta, wins = p.wins, draws = p.draws + 1, losses = p.losses}
end

local function find_index(ps, name)
  local found = -1
  for i = 1, #ps do if ps[i].name == name then found = i end end
  return found
end

local function padded(t, w)
  if #t >= w then return t end
  return t .. string.rep(" ", w - #t)
end

local names = {}
for nm in string.gmatch("Alma Bert Cleo Dirk Edda Finn Gala Hugo Inka Jens Kaja Lars Maja Nico Oda Per Quin Rut Sven Tove Ulf Vera Wim Xena Yvo Zita", "%S+") do
  names[#names + 1] = nm
end
local ps = {}
for _, nm in ipairs(names) do ps[#ps + 1] = {name = nm, rating = 1500, wins = 0, draws = 0, losses = 0} end
for _, nm in ipairs(names) do ps[#ps + 1] = {name = nm .. "2", rating = 1450, wins = 0, draws = 0, losses = 0} end
local seed = 99
for round = 1, 2500 do
  for _ = 1, 30 do
    seed = random_next(seed)
    local wn = ps[seed % #ps + 1].name
    seed = random_next(seed)
    local bn = ps[seed % #ps + 1].name
    if wn ~= bn then
      local wi, bi = find_index(ps, wn), find_index(ps, bn)
      local w, b = ps[wi], ps[bi]
      local e = expected(w.rating, b.rating)
      seed = random_next(seed)
      local roll = (seed % 1000) / 1000
      local s
      if roll < 0.15 then s = 0.5 elseif roll < 0.15 + 0.85 * e then s = 1 else s = 0 end
      ps[wi] = updated(w, s, 20 * (s - e))
      ps[bi] = updated(b, 1 - s, 20 * (e - s))
    end
  end
  ps = quick(ps)
  if round % 125 == 0 then
    print("after round " .. round)
    for k = 1, #ps do
      local p = ps[k]
      local function d(x) if x == math.floor(x) then return string.format("%d", x) end return tostring(x) end
      print(padded(p.name, 6) .. string.format("%.1f", p.rating) .. " " .. d(p.wins) .. "-" .. d(p.draws) .. "-" .. d(p.losses))
    end
  end
end
