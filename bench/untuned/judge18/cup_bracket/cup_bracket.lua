-- A chess club's knockout cups, one after another: the 64 members are
-- seeded by rating, the top seed meets the bottom one, matches are best of
-- three games (the final best of five) with tie-break games, and every
-- game moves the players' ratings by a simple linear Elo rule; the
-- games themselves go by each player's hidden real strength.
local FIRST = {"Ana", "Bo", "Cy", "Dee", "Eli", "Fay", "Gus", "Hal"}
local LAST = {"rook", "pawn", "king", "bish", "knig", "queen", "file", "rank"}

local function next_seed(s) return (s * 48271) % 2147483647 end

local function expected(ra, rb)
  -- per mille that the first player scores
  local e = 500 + math.floor((ra - rb) * 5 / 8)
  if e < 100 then e = 100 end
  if e > 900 then e = 900 end
  return e
end

local seed = 777
local players = {}
for i = 0, 63 do
  seed = next_seed(seed)
  players[i + 1] = {
    name = FIRST[i % 8 + 1] .. "-" .. LAST[(i * 5 + math.floor(i / 8)) % 8 + 1],
    strength = 1400 + seed % 1000,
    rating = 1600,
    titles = 0, finals = 0, wins = 0, losses = 0,
  }
end

local function by_rating()
  local order = {}
  for i = 1, #players do
    local r = players[i].rating
    local pos = #order + 1
    while pos > 1 and players[order[pos - 1]].rating < r do
      order[pos] = order[pos - 1]
      pos = pos - 1
    end
    order[pos] = i
  end
  return order
end

local games, draws, upsets, tiebreaks = 0, 0, 0, 0

-- one game; gives the first player's score in half points (0, 1 or 2)
local function play_game(a, b)
  local pa, pb = players[a], players[b]
  -- the players' real strengths decide the game, their ratings the change
  local p = expected(pa.strength, pb.strength)
  seed = next_seed(seed)
  local r = seed % 1000
  local half
  if r < p - 40 then half = 2 elseif r < p + 40 then half = 1 else half = 0 end
  local e = expected(pa.rating, pb.rating)
  local delta = math.floor((20 * (500 * half - e) + 500) / 1000)
  pa.rating = pa.rating + delta
  pb.rating = pb.rating - delta
  games = games + 1
  if half == 1 then draws = draws + 1 end
  return half
end

local function play_match(a, b, count)
  local ra, rb = players[a].rating, players[b].rating
  local sa, sb = 0, 0
  for g = 1, count do
    local h = play_game(a, b)
    sa = sa + h
    sb = sb + 2 - h
  end
  while sa == sb do
    tiebreaks = tiebreaks + 1
    local h = play_game(a, b)
    sa = sa + h
    sb = sb + 2 - h
  end
  local winner, loser = a, b
  if sb > sa then winner, loser = b, a end
  players[winner].wins = players[winner].wins + 1
  players[loser].losses = players[loser].losses + 1
  local rw = ra
  local rl = rb
  if winner == b then rw, rl = rb, ra end
  if rw < rl then upsets = upsets + 1 end
  return winner
end

local function cup()
  local round = by_rating()
  while #round > 1 do
    local count = 3
    if #round == 2 then count = 5 end
    local nextr = {}
    local n = #round
    for k = 1, math.floor(n / 2) do
      nextr[k] = play_match(round[k], round[n + 1 - k], count)
    end
    if n == 2 then
      local loser = round[1]
      if nextr[1] == round[1] then loser = round[2] end
      players[nextr[1]].finals = players[nextr[1]].finals + 1
      players[loser].finals = players[loser].finals + 1
    end
    round = nextr
  end
  players[round[1]].titles = players[round[1]].titles + 1
  return round[1]
end

local CUPS = 28000
for c = 1, CUPS do
  local champ = cup()
  if c % 2800 == 0 then
    local order = by_rating()
    local most = 1
    for i = 2, #players do
      if players[i].titles > players[most].titles then most = i end
    end
    print(string.format("after %d cups: champion %s, leader %s at %d, most titles %s with %d",
      c, players[champ].name, players[order[1]].name, players[order[1]].rating,
      players[most].name, players[most].titles))
  end
end

print(string.format("games %d draws %d tie-breaks %d upsets %d", games, draws, tiebreaks, upsets))
local order = by_rating()
local sum = 0
for i = 1, #players do sum = sum + players[i].rating end
print(string.format("mean rating %.3f", sum / #players))
for k = 1, 12 do
  local p = players[order[k]]
  local pm = math.floor(p.wins * 1000 / (p.wins + p.losses))
  print(string.format("%d. %s %d (strength %d) titles %d finals %d matches %d-%d (%d per mille)",
    k, p.name, p.rating, p.strength, p.titles, p.finals, p.wins, p.losses, pm))
end
