-- An Elo club kept as a list of records that every game maps over anew:
-- a pairing finds both players by name, a map gives the two players their
-- new ratings, a bubble sort with a swap helper orders the table each
-- round, and the table is printed padded.
local function rng(s) return (s * 69621) % 2147483647 end

local function win_chance(ra, rb) return 1 / (1 + 10 ^ ((rb - ra) / 400)) end

local function swap(xs, i, j) xs[i], xs[j] = xs[j], xs[i]; return xs end

local function bubble(ms)
  local n = #ms
  local changed = true
  while changed do
    changed = false
    for i = 1, n - 1 do
      if ms[i].rating < ms[i + 1].rating then
        ms = swap(ms, i, i + 1)
        changed = true
      end
    end
  end
  return ms
end

local function pad(t, w) while #t < w do t = t .. " " end return t end
local function lpad(t, w) while #t < w do t = " " .. t end return t end

local function find(xs, f) for _, x in ipairs(xs) do if f(x) then return x end end end
local function map(xs, f) local out = {} for i, x in ipairs(xs) do out[i] = f(x) end return out end

local function round(x)
  if x >= 0 then return math.floor(x + 0.5) else return -math.floor(-x + 0.5) end
end

local function show(ms)
  local rows = map(ms, function(m)
    return pad(m.name, 8) .. lpad(string.format("%d", round(m.rating)), 6) .. lpad(tostring(m.games), 6) .. lpad(tostring(m.wins), 6)
  end)
  print(table.concat(rows, "\n"))
end

local first = {"ann", "bob", "cid", "dee", "eve", "fay", "gus", "hal", "ida", "jon", "kat", "lou"}
local ms = {}
for i = 0, 35 do
  ms[#ms + 1] = {name = first[i % 12 + 1] .. math.floor(i / 12), rating = 1400 + (i * 37) % 200, games = 0, wins = 0}
end
local seed = 424242
for round_no = 0, 6999 do
  for _ = 1, 40 do
    seed = rng(seed)
    local x = ms[seed % #ms + 1].name
    seed = rng(seed)
    local y = ms[seed % #ms + 1].name
    if x ~= y then
      local mx = find(ms, function(m) return m.name == x end)
      local my = find(ms, function(m) return m.name == y end)
      local ex = win_chance(mx.rating, my.rating)
      seed = rng(seed)
      local sx = (seed % 1000) / 1000 < ex and 1 or 0
      local dx = 32 * (sx - ex)
      ms = map(ms, function(m)
        if m.name == x then
          return {name = m.name, rating = m.rating + dx, games = m.games + 1, wins = m.wins + sx}
        elseif m.name == y then
          return {name = m.name, rating = m.rating - dx, games = m.games + 1, wins = m.wins + 1 - sx}
        end
        return m
      end)
    end
  end
  ms = bubble(ms)
  if round_no % 200 == 0 then
    print("-- round " .. round_no .. " --")
    show(ms)
  end
end
local best = find(ms, function(m) return m.games > 0 end)
print("best " .. best.name .. " " .. string.format("%.4f", best.rating))
