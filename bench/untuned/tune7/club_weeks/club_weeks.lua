-- A chess club of 64 players over 25,000 weeks: the roster is kept in the
-- order members joined; every week a copy of it is put in order of rating
-- by an insertion sort, then first plays second, third plays fourth and
-- so on. A small generator decides each game against the Elo expectation,
-- and both players are made anew with the Elo rule's new rating (K by
-- games played), their game count and points.
local function next_seed(s) return (s * 16807) % 2147483647 end

local function expected(ra, rb) return 1 / (1 + 10 ^ ((rb - ra) / 400)) end

local function k_of(p) if p.games < 30 then return 32 else return 16 end end

local function by_rating(ps)
  local n = #ps
  for i = 2, n do
    local j = i
    while j > 1 and ps[j - 1].rating < ps[j].rating do
      ps[j], ps[j - 1] = ps[j - 1], ps[j]
      j = j - 1
    end
  end
  return ps
end

local function rated(p, score, e)
  return {id = p.id, rating = p.rating + k_of(p) * (score - e), games = p.games + 1, points = p.points + score}
end

local function num(v)
  if v == math.floor(v) then return string.format("%d", v) end
  return tostring(v)
end

local n, seed = 64, 12345
local ps = {}
for i = 0, n - 1 do
  seed = next_seed(seed)
  ps[#ps + 1] = {id = i, rating = 1000 + seed % 1000, games = 0, points = 0}
end
local draws, upsets = 0, 0
for week = 0, 24999 do
  local ranked = {}
  for k = 1, n do ranked[k] = ps[k] end
  by_rating(ranked)
  for t = 1, n, 2 do
    local a, b = ranked[t], ranked[t + 1]
    local ea = expected(a.rating, b.rating)
    seed = next_seed(seed)
    local x = seed / 2147483647
    local sa = 0
    if x < ea - 0.1 then sa = 1 elseif x < ea + 0.1 then sa = 0.5 end
    if sa == 0.5 then draws = draws + 1 end
    if sa == 0 and ea > 0.5 then upsets = upsets + 1 end
    ps[a.id + 1] = rated(a, sa, ea)
    ps[b.id + 1] = rated(b, 1 - sa, 1 - ea)
  end
  if week % 5000 == 0 then
    print(string.format("week %d top %.4f bottom %.4f", week, ranked[1].rating, ranked[n].rating))
  end
end
by_rating(ps)
print(string.format("draws %d upsets %d top %d %.4f %s", draws, upsets, ps[1].id, ps[1].rating, num(ps[1].points)))
print(string.format("last %d %.4f %s", ps[n].id, ps[n].rating, num(ps[n].points)))
