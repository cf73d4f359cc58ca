-- Elo ratings of a chess club: players of hidden strength meet each week
-- in rounds paired by rating and in a few friendly games; the strength gap
-- draws each result, and the Elo rule with the club's K factors moves the
-- ratings.

local function next_rand(s) return (s * 48271) % 2147483647 end

local function expected(ra, rb) return 1 / (1 + 10 ^ ((rb - ra) / 400)) end

local function k_factor(p)
  if p.games < 30 then return 40 elseif p.rating >= 2400 then return 10 else return 20 end
end

local function after_game(p, score, delta)
  p.rating = p.rating + delta
  p.games = p.games + 1
  if score == 1 then p.wins = p.wins + 1
  elseif score == 0 then p.losses = p.losses + 1
  else p.draws = p.draws + 1 end
  if p.rating > p.peak then p.peak = p.rating end
end

-- The players' indices, best rating first (insertion sort: the order
-- changes little from one week to the next).
local function by_rating(players)
  local order = {}
  for i = 1, #players do order[i] = i end
  for i = 2, #order do
    local moving = order[i]
    local j = i
    while j > 1 and players[order[j - 1]].rating < players[moving].rating do
      order[j] = order[j - 1]
      j = j - 1
    end
    order[j] = moving
  end
  return order
end

local function result_of(pa, pb, s)
  s = next_rand(s)
  local p = expected(pa.strength, pb.strength)
  local roll = (s % 10000) / 10000
  local score
  if roll < p - 0.05 then score = 1 elseif roll < p + 0.05 then score = 0.5 else score = 0 end
  return score, s
end

local function show(label, players, order)
  local p = players[order[1]]
  print(string.format("%s: leader %s %.2f (%d games)", label, p.name, p.rating, p.games))
end

local n, s = 64, 7031
local players = {}
for i = 1, n do
  s = next_rand(s)
  players[i] = {name = "P" .. i, strength = 1000 + s % 1400, rating = 1500, games = 0,
                wins = 0, draws = 0, losses = 0, peak = 1500}
end
local weeks = 25000
for week = 1, weeks do
  local order = by_rating(players)
  local k = 0
  while k < n + 16 do
    local a, b
    if k < n then
      a, b = order[k + 1], order[k + 2]
      k = k + 2
    else
      s = next_rand(s)
      a = s % n
      s = next_rand(s)
      b = (a + 1 + s % (n - 1)) % n
      a, b = a + 1, b + 1
      k = k + 1
    end
    local pa, pb = players[a], players[b]
    local score
    score, s = result_of(pa, pb, s)
    local ea = expected(pa.rating, pb.rating)
    local da, db = k_factor(pa) * (score - ea), k_factor(pb) * (ea - score)
    after_game(pa, score, da)
    after_game(pb, 1 - score, db)
  end
  if week % 2500 == 0 then show(string.format("week %d", week), players, by_rating(players)) end
end
local order = by_rating(players)
local total, agree = 0, 0
for i = 1, n do
  local p = players[order[i]]
  total = total + p.rating
  print(string.format("%d %s rating %.2f strength %d games %d +%d =%d -%d peak %.2f", i, p.name, p.rating,
    p.strength, p.games, p.wins, p.draws, p.losses, p.peak))
  for j = i + 1, n do
    if p.strength >= players[order[j]].strength then agree = agree + 1 end
  end
end
print(string.format("rating sum %.6f, pairs in strength order %d of %d", total, agree, n * (n - 1) / 2))
