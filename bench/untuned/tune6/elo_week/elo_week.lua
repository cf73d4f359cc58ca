-- A club's weekly Elo ladder: the players are records in a list, which is
-- put in order of rating (highest first) with an insertion sort at the
-- start of every week; then first plays second, third plays fourth and so
-- on. A game is won, drawn or lost by a small random generator weighed by
-- the expected score, and both players are made anew with their changed
-- rating and counts. Newer players' ratings move faster (K by games played).
local function rand(s) return (s * 48271) % 2147483647 end

local function expected_score(ra, rb) return 1 / (1 + 10 ^ ((rb - ra) / 400)) end

local function k_of(p)
  if p.games < 20 then return 40 elseif p.games < 100 then return 24 else return 12 end
end

local function sort_players(ps)
  local n = #ps
  for i = 2, n do
    local cur = ps[i]
    local j = i - 1
    while j >= 1 and ps[j].rating < cur.rating do
      ps[j + 1] = ps[j]
      j = j - 1
    end
    ps[j + 1] = cur
  end
  return ps
end

local function update(p, score, exp)
  local r = p.rating + k_of(p) * (score - exp)
  local best = p.best
  if r > best then best = r end
  local w, d, l = p.wins, p.draws, p.losses
  if score == 1 then w = w + 1 elseif score == 0 then l = l + 1 else d = d + 1 end
  return {name = p.name, rating = r, games = p.games + 1, wins = w, draws = d, losses = l, best = best}
end

local function mean_rating(ps)
  local s = 0
  for i = 1, #ps do s = s + ps[i].rating end
  return s / #ps
end

local count, seed = 64, 4242
local players = {}
for i = 0, count - 1 do
  seed = rand(seed)
  local r = 1000 + seed % 800
  players[#players + 1] = {name = i, rating = r, games = 0, wins = 0, draws = 0, losses = 0, best = r}
end
local weeks = 30000
local draws, surprises, swing = 0, 0, 0
for week = 0, weeks - 1 do
  sort_players(players)
  local k = 1
  while k + 1 <= count do
    local a, b = players[k], players[k + 1]
    local ea = expected_score(a.rating, b.rating)
    seed = rand(seed)
    local u = seed / 2147483647
    local sa = 0
    if u < ea * 0.9 then sa = 1 elseif u < ea * 0.9 + 0.1 then sa = 0.5 end
    if sa == 0.5 then draws = draws + 1 end
    if sa == 0 and ea > 0.6 then surprises = surprises + 1 end
    local na = update(a, sa, ea)
    local nb = update(b, 1 - sa, 1 - ea)
    local change = na.rating - a.rating
    if change < 0 then change = 0 - change end
    if change > swing then swing = change end
    players[k] = na
    players[k + 1] = nb
    k = k + 2
  end
  if week % 6000 == 5999 then
    local top = players[1]
    print(string.format("week %d leader %d %.4f mean %.4f draws %d surprises %d",
      week + 1, top.name, top.rating, mean_rating(players), draws, surprises))
  end
end
sort_players(players)
local m = mean_rating(players)
local v, most = 0, 0
for i = 1, count do
  local p = players[i]
  v = v + (p.rating - m) * (p.rating - m)
  if p.wins > most then most = p.wins end
end
print(string.format("spread %.4f most wins %d largest swing %.4f", math.sqrt(v / count), most, swing))
for i = 1, 3 do
  local p = players[i]
  print(string.format("#%d player %d rating %.4f best %.4f games %d w %d d %d l %d",
    i, p.name, p.rating, p.best, p.games, p.wins, p.draws, p.losses))
end
local last = players[count]
print(string.format("last player %d rating %.4f", last.name, last.rating))
