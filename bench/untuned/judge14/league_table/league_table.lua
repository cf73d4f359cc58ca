-- A football league: twenty clubs play a double round robin each season.
-- Every minute of a match may bring a chance for either side; the table is
-- kept as records, sorted by points, goal difference and goals scored.

local function next_seed(s) return (s * 48271) % 2147483647 end

local function new_team(name, strength)
  return { name = name, strength = strength, played = 0, won = 0, drawn = 0, lost = 0, gf = 0, ga = 0, pts = 0, titles = 0 }
end

local function with_result(t, scored, conceded)
  local won, drawn, lost, pts = t.won, t.drawn, t.lost, t.pts
  if scored > conceded then
    won = won + 1; pts = pts + 3
  elseif scored == conceded then
    drawn = drawn + 1; pts = pts + 1
  else
    lost = lost + 1
  end
  return { name = t.name, strength = t.strength, played = t.played + 1, won = won, drawn = drawn, lost = lost,
           gf = t.gf + scored, ga = t.ga + conceded, pts = pts, titles = t.titles }
end

local function play(home, away, seed)
  local s, hg, ag = seed, 0, 0
  local hp = 1000 + home.strength * 3 - away.strength
  local ap = 700 + away.strength * 3 - home.strength
  for _ = 1, 90 do
    s = next_seed(s)
    local roll = s % 100000
    if roll < hp then
      hg = hg + 1
    elseif roll > 100000 - ap then
      ag = ag + 1
    end
  end
  return hg, ag, s
end

local function ahead(a, b)
  if a.pts ~= b.pts then return a.pts > b.pts end
  local da, db = a.gf - a.ga, b.gf - b.ga
  if da ~= db then return da > db end
  if a.gf ~= b.gf then return a.gf > b.gf end
  return a.strength > b.strength
end

local function sorted_table(teams)
  local out = {}
  for i = 1, #teams do out[i] = teams[i] end
  for i = 2, #out do
    local cur = out[i]
    local j = i - 1
    while j >= 1 and ahead(cur, out[j]) do
      out[j + 1] = out[j]
      j = j - 1
    end
    out[j + 1] = cur
  end
  return out
end

local function show_table(table_)
  for i, t in ipairs(table_) do
    print(string.format("%d %s P%d W%d D%d L%d %d:%d %d", i, t.name, t.played, t.won, t.drawn, t.lost, t.gf, t.ga, t.pts))
  end
end

local names = { "Ashford", "Bramley", "Carlow", "Dunmore", "Elstead", "Fenwick", "Garston", "Hollins", "Ivybridge", "Jarrow",
                "Kelso", "Langley", "Marden", "Newbury", "Oakham", "Penrith", "Quorn", "Rydal", "Selby", "Thirsk" }
local seed = 20270102
local teams = {}
for i = 1, #names do
  seed = next_seed(seed)
  teams[i] = new_team(names[i], 40 + seed % 60)
end
local seasons = 1200
local total_goals, home_wins, draws = 0, 0, 0
for season = 1, seasons do
  for h = 1, #teams do
    for a = 1, #teams do
      if h ~= a then
        local hg, ag
        hg, ag, seed = play(teams[h], teams[a], seed)
        teams[h] = with_result(teams[h], hg, ag)
        teams[a] = with_result(teams[a], ag, hg)
        total_goals = total_goals + hg + ag
        if hg > ag then home_wins = home_wins + 1 end
        if hg == ag then draws = draws + 1 end
      end
    end
  end
  local tbl = sorted_table(teams)
  local champ = tbl[1]
  if season % 10 == 0 then print(string.format("season %d champion %s with %d points, bottom %s with %d", season, champ.name, champ.pts, tbl[20].name, tbl[20].pts)) end
  if season % 400 == 0 then show_table(tbl) end
  local nxt = {}
  for k = 1, #teams do
    local t = teams[k]
    local strength, titles = t.strength, t.titles
    if t.name == champ.name then
      strength = strength - 6
      titles = titles + 1
    end
    if t.pts < tbl[17].pts then strength = strength + 5 end
    if t.pts == tbl[17].pts then strength = strength + 2 end
    seed = next_seed(seed)
    strength = strength + seed % 5 - 2
    if strength < 20 then strength = 20 end
    if strength > 120 then strength = 120 end
    local nt = new_team(t.name, strength)
    nt.titles = titles
    nxt[k] = nt
  end
  teams = nxt
end
local games = seasons * 380
print(string.format("games %d goals %d home wins %d draws %d", games, total_goals, home_wins, draws))
print(string.format("goals a game %.4f", total_goals / games))
for k = 1, #teams do
  local t = teams[k]
  if t.titles > 0 then print(string.format("%s titles %d strength %d", t.name, t.titles, t.strength)) end
end
