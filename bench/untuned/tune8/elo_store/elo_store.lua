-- An Elo club whose games are drawn as a list of records with a variant
-- outcome, then played; a table maps each player's name to its place in
-- the standings, which a sort of our own, handed a comparator, puts in
-- rating order after every round.
local seat = {}

local function lcg(s) return (s * 48271) % 2147483647 end

local function expected_score(ra, rb) return 1 / (1 + 10 ^ ((rb - ra) / 400)) end

local function sort_by(xs, before)
  for i = 2, #xs do
    local j = i
    while j > 1 and before(xs[j], xs[j - 1]) do
      xs[j - 1], xs[j] = xs[j], xs[j - 1]
      j = j - 1
    end
  end
  return xs
end

local function index_names(ps)
  for i = 1, #ps do seat["seat:" .. ps[i].name] = i end
end

local function draw_games(names, s, count)
  local games = {}
  for _ = 1, count do
    s = lcg(s)
    local w = names[s % #names + 1]
    s = lcg(s)
    local b = names[s % #names + 1]
    s = lcg(s)
    local roll = s % 100
    local code = roll < 45 and 0 or (roll < 80 and 1 or 2)
    if w ~= b then games[#games + 1] = {white = w, black = b, outcome = code} end
  end
  return games, s
end

local function with_result(p, score, change)
  return {name = p.name, rating = p.rating + change, played = p.played + 1, points = p.points + score}
end

local function play(ps, g)
  local iw, ib = seat["seat:" .. g.white], seat["seat:" .. g.black]
  local pw, pb = ps[iw], ps[ib]
  local ew = expected_score(pw.rating, pb.rating)
  local sw = g.outcome == 0 and 1 or (g.outcome == 1 and 0 or 0.5)
  local change = 24 * (sw - ew)
  ps[iw] = with_result(pw, sw, change)
  ps[ib] = with_result(pb, 1 - sw, 0 - change)
  return ps
end

local function num(x)
  if x == math.floor(x) then return string.format("%d", x) end
  return tostring(x)
end

local function table_line(rank, p)
  return string.format("%d %s %.2f %d %s", rank, p.name, p.rating, p.played, num(p.points))
end

local names = {}
for i = 0, 47 do names[#names + 1] = "member" .. i end
local ps = {}
for i = 0, #names - 1 do ps[#ps + 1] = {name = names[i + 1], rating = 1200 + (i % 7) * 25, played = 0, points = 0} end
index_names(ps)
local seed = 7
for week = 1, 4000 do
  local gs
  gs, seed = draw_games(names, seed, 400)
  for gi = 1, #gs do ps = play(ps, gs[gi]) end
  ps = sort_by(ps, function(a, b) return a.rating > b.rating end)
  index_names(ps)
  if week % 50 == 0 then
    local lines = {}
    for i = 1, #ps do lines[i] = table_line(i, ps[i]) end
    print("week " .. week .. "\n" .. table.concat(lines, "\n"))
  end
end
print("top " .. ps[1].name .. " bottom " .. ps[#ps].name)
