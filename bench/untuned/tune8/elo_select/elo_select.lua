-- An Elo club of many members: each round every member meets an opponent
-- the club's seeded generator picks, the records are rebuilt with the new
-- ratings, and a selection sort by rating orders the whole table before
-- its head is printed.
local floor = math.floor

local function next_random(seed)
  local s = seed * 16807.0
  return s - floor(s / 2147483647.0) * 2147483647.0
end

local function expect(a, b) return 1 / (1 + 10 ^ ((b.rating - a.rating) / 400)) end

local function select_sort(ps)
  local n = #ps
  for i = 1, n - 1 do
    local best = i
    for j = i + 1, n do
      if ps[j].rating > ps[best].rating then best = j end
    end
    if best ~= i then ps[i], ps[best] = ps[best], ps[i] end
  end
  return ps
end

local function rate(p, got, exp, k)
  return {id = p.id, name = p.name, rating = p.rating + k * (got - exp), played = p.played + 1, score = p.score + got}
end

local function show(v)
  if type(v) == "number" and v == floor(v) then return string.format("%d", v) end
  return tostring(v)
end

local function cell(t, w)
  local s = show(t)
  if #s >= w then return s end
  return string.rep(" ", w - #s) .. s
end

local n = 200
local ps = {}
for i = 0, n - 1 do ps[i + 1] = {id = i, name = "P" .. (i + 1), rating = 1000 + (i % 10) * 40, played = 0, score = 0} end
local seed = 2027.0
for round = 1, 1500 do
  for i = 0, n - 1 do
    seed = next_random(seed)
    local j = floor(seed / 2147483647.0 * n)
    if j ~= i then
      local a, b = ps[i + 1], ps[j + 1]
      local ea = expect(a, b)
      seed = next_random(seed)
      local u = seed / 2147483647.0
      local got
      if u < 0.1 then got = 0.5 elseif u < 0.1 + 0.9 * ea then got = 1 else got = 0 end
      ps[i + 1] = rate(a, got, ea, 32)
      ps[j + 1] = rate(b, 1 - got, 1 - ea, 32)
    end
  end
  ps = select_sort(ps)
  print("round " .. round .. ": " .. ps[1].name .. " " .. string.format("%.1f", ps[1].rating) .. " / " .. ps[n].name .. " " .. string.format("%.1f", ps[n].rating))
  if round % 100 == 0 then
    for r = 1, 10 do
      local p = ps[r]
      print(cell(r, 3) .. " " .. cell(p.name, 5) .. " " .. cell(string.format("%.1f", p.rating), 7) .. " " .. cell(p.played, 4) .. " " .. cell(p.score, 6))
    end
  end
end
