-- An Elo club: players are records rebuilt with their new rating after
-- every game, games come from a seeded generator, and the table is sorted
-- by rating (insertion sort) and printed after every round.
local function next_seed(s) return (s * 16807) % 2147483647 end

local function expected(ra, rb) return 1 / (1 + 10 ^ ((rb - ra) / 400)) end

local function k_factor(p)
  if p.games < 30 then return 40 elseif p.rating > 2400 then return 10 else return 20 end
end

local function pad_right(t, w) return t .. string.rep(" ", w - #t) end
local function pad_left(t, w) return string.rep(" ", w - #t) .. t end

local function make_players(n)
  local names = {"Ada", "Boris", "Chen", "Dana", "Emil", "Farah", "Goran", "Hana",
                 "Ivo", "Jun", "Kira", "Lev", "Mira", "Nils", "Olga", "Pavel"}
  local ps = {}
  for i = 0, n - 1 do
    local nm = names[i % #names + 1] .. "-" .. math.floor(i / #names)
    ps[#ps + 1] = {name = nm, rating = 1500, wins = 0, losses = 0, draws = 0, games = 0}
  end
  return ps
end

local function sort_by_rating(ps)
  for i = 2, #ps do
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

local function after_game(p, score, delta)
  local w = score == 1 and 1 or 0
  local l = score == 0 and 1 or 0
  local d = score == 0.5 and 1 or 0
  return {name = p.name, rating = p.rating + delta, wins = p.wins + w, losses = p.losses + l,
          draws = p.draws + d, games = p.games + 1}
end

local function print_table(round, ps)
  print("round " .. round)
  for i = 1, #ps do
    local p = ps[i]
    local line = pad_left(tostring(i), 3) .. ". " .. pad_right(p.name, 10)
      .. pad_left(string.format("%.1f", p.rating), 8)
      .. pad_left(tostring(p.wins), 5) .. pad_left(tostring(p.losses), 5) .. pad_left(tostring(p.draws), 5)
    print(line)
  end
end

local n, rounds, games_per_round = 64, 4000, 400
local ps = make_players(n)
local seed = 20270103
for round = 1, rounds do
  for g = 1, games_per_round do
    seed = next_seed(seed)
    local a = seed % n
    seed = next_seed(seed)
    local b = seed % n
    if b == a then b = (a + 1) % n end
    seed = next_seed(seed)
    local u = (seed % 10000) / 10000
    local pa, pb = ps[a + 1], ps[b + 1]
    local ea = expected(pa.rating, pb.rating)
    local sa
    if u < 0.12 then sa = 0.5 elseif (u - 0.12) / 0.88 < ea then sa = 1 else sa = 0 end
    local ka, kb = k_factor(pa), k_factor(pb)
    ps[a + 1] = after_game(pa, sa, ka * (sa - ea))
    ps[b + 1] = after_game(pb, 1 - sa, kb * ((1 - sa) - (1 - ea)))
  end
  ps = sort_by_rating(ps)
  if round % 20 == 0 then print_table(round, ps) end
end
for _, p in ipairs(ps) do print(p.name .. " " .. p.games) end
print("leader " .. ps[1].name .. " " .. string.format("%.3f", ps[1].rating))
