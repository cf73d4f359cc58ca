-- An Elo club of 64 members over many weeks: each week the table is built
-- anew by inserting every member into a sorted list made of list functions
-- (the part before the place and the part after it, each a map over a
-- count), neighbours in the table are paired, a seeded generator decides
-- the games, and both members are rebuilt by the Elo rule.
local function roll(seed) return (seed * 16807) % 2147483647 end

local function expected(ra, rb) return 1 / (1 + 10 ^ ((rb - ra) / 400)) end

local function map_count(n, f) local out = {} for i = 0, n - 1 do out[i + 1] = f(i) end return out end

local function take(xs, n) return map_count(n, function(i) return xs[i + 1] end) end
local function drop(xs, n) return map_count(#xs - n, function(i) return xs[i + n + 1] end) end

local function place_for(sorted, r)
  local at = #sorted
  for i = 0, #sorted - 1 do
    if at == #sorted and sorted[i + 1].rating < r then at = i end
  end
  return at
end

local function insert_sorted(sorted, m)
  local at = place_for(sorted, m.rating)
  local out = take(sorted, at)
  out[#out + 1] = m
  for _, x in ipairs(drop(sorted, at)) do out[#out + 1] = x end
  return out
end

local function by_rating(ms)
  local out = {}
  for i = 1, #ms do out = insert_sorted(out, ms[i]) end
  return out
end

local function k_of(m) if m.played < 20 then return 40 else return 20 end end

local function after(m, score, change)
  local w = score == 1 and 1 or 0
  local d = score == 0.5 and 1 or 0
  return {name = m.name, rating = m.rating + change, played = m.played + 1, won = m.won + w, drawn = m.drawn + d}
end

local ms = map_count(64, function(i) return {name = "m" .. (i + 1), rating = 1200 + ((i * 53) % 64) * 5, played = 0, won = 0, drawn = 0} end)
local seed = 1234567
local upsets = 0
for week = 1, 8000 do
  ms = by_rating(ms)
  for k = 1, #ms, 2 do
    local a, b = ms[k], ms[k + 1]
    local ea = expected(a.rating, b.rating)
    seed = roll(seed)
    local u = (seed % 10000) / 10000
    local sa
    if u < 0.2 then sa = 0.5 elseif u < 0.2 + 0.8 * ea then sa = 1 else sa = 0 end
    if sa == 0 then upsets = upsets + 1 end
    ms[k] = after(a, sa, k_of(a) * (sa - ea))
    ms[k + 1] = after(b, 1 - sa, k_of(b) * (ea - sa))
  end
  if week % 400 == 0 then
    print("week " .. week .. " upsets " .. upsets)
    local top = by_rating(ms)
    for i = 1, 5 do
      local m = top[i]
      print("  " .. m.name .. " " .. string.format("%.2f", m.rating) .. " " .. m.won .. "/" .. m.drawn .. "/" .. m.played)
    end
  end
end
