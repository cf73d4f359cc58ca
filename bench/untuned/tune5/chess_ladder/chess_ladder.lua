-- A chess club's ladder: the roster is kept in the order members joined;
-- every week a copy of it is ordered by rating (an insertion sort of the
-- records), members are paired top down, each game is decided by a small
-- generator against the Elo expectation, and both records are rebuilt
-- with the new rating and score and put back in the roster.
local function nxt(s) return (s * 16807) % 2147483647 end

local function expected(ra, rb) return 1 / (1 + 10 ^ ((rb - ra) / 400)) end

local function k_factor(p)
  if p.games < 30 then return 40 end
  if p.rating > 2400 then return 10 end
  return 20
end

local function sort_by_rating(ps)
  for i = 2, #ps do
    local j = i
    while j > 1 and ps[j - 1].rating < ps[j].rating do
      ps[j - 1], ps[j] = ps[j], ps[j - 1]
      j = j - 1
    end
  end
  return ps
end

local function played(p, score, change)
  local w, l, d = p.wins, p.losses, p.draws
  if score == 1 then w = w + 1 end
  if score == 0 then l = l + 1 end
  if score == 0.5 then d = d + 1 end
  return {id = p.id, rating = p.rating + change, wins = w, losses = l, draws = d, games = p.games + 1}
end

local n, seed = 64, 20261
local players = {}
for i = 0, n - 1 do
  seed = nxt(seed)
  players[#players + 1] = {id = i, rating = 1200 + seed % 1000, wins = 0, losses = 0, draws = 0, games = 0}
end
local weeks, upsets = 35000, 0
for week = 0, weeks - 1 do
  local ranked = {}
  for i = 1, n do ranked[i] = players[i] end
  sort_by_rating(ranked)
  for t = 1, n, 2 do
    local a, b = ranked[t], ranked[t + 1]
    local ea = expected(a.rating, b.rating)
    seed = nxt(seed)
    local r = seed / 2147483647
    local sa = 0
    if r < ea - 0.06 then sa = 1 elseif r < ea + 0.06 then sa = 0.5 end
    if sa == 1 and ea < 0.5 then upsets = upsets + 1 end
    if sa == 0 and ea > 0.5 then upsets = upsets + 1 end
    local ka, kb = k_factor(a), k_factor(b)
    players[a.id + 1] = played(a, sa, ka * (sa - ea))
    players[b.id + 1] = played(b, 1 - sa, kb * (ea - sa))
  end
  seed = nxt(seed)
  if seed % 50 == 0 then
    seed = nxt(seed)
    local q = seed % n + 1
    players[q] = {id = players[q].id, rating = 1000 + seed % 600, wins = 0, losses = 0, draws = 0, games = 0}
  end
  if week % 5000 == 0 then
    print(string.format("week %d top %.6f bottom %.6f", week, ranked[1].rating, ranked[n].rating))
  end
end
sort_by_rating(players)
local total, wins, draws = 0, 0, 0
for k = 1, n do
  local p = players[k]
  total = total + p.rating
  wins = wins + p.wins
  draws = draws + p.draws
end
print(string.format("mean %.6f wins %d draws %d upsets %d", total / n, wins, draws, upsets))
print(string.format("first %d %.6f last %d %.6f", players[1].id, players[1].rating, players[n].id, players[n].rating))
