-- A rating club: members sorted by rating with an insertion sort every
-- round, paired neighbour against neighbour, games decided by a small
-- generator, ratings moved by the Elo rule.
local function fmt(x) return string.format("%d", x) end
local function real(x) return string.format("%.6f", x) end

local function nxt(s) return (s * 16807) % 2147483647 end

local function expected(ra, rb) return 1 / (1 + 10 ^ ((rb - ra) / 400)) end

local function k_factor(m) if m.played < 40 then return 32 else return 16 end end

local function after_game(m, score, opponent)
  local change = k_factor(m) * (score - expected(m.rating, opponent))
  local w, l, d = m.wins, m.losses, m.draws
  if score == 1 then w = w + 1 end
  if score == 0 then l = l + 1 end
  if score == 0.5 then d = d + 1 end
  return {id = m.id, rating = m.rating + change, played = m.played + 1, wins = w, losses = l, draws = d}
end

local function sort_by_rating(xs)
  for i = 2, #xs do
    local m = xs[i]
    local j = i - 1
    while j >= 1 and xs[j].rating < m.rating do
      xs[j + 1] = xs[j]
      j = j - 1
    end
    xs[j + 1] = m
  end
  return xs
end

local count = 56
local seed = 777
local members = {}
for i = 0, count - 1 do
  seed = nxt(seed)
  members[#members + 1] = {id = i, rating = 1200 + seed % 600, played = 0, wins = 0, losses = 0, draws = 0}
end
local upsets = 0
for round = 0, 69999 do
  sort_by_rating(members)
  local p = 1
  if round % 3 == 2 then p = 2 end
  while p + 1 <= #members do
    local a, b = members[p], members[p + 1]
    local ea = expected(a.rating, b.rating)
    seed = nxt(seed)
    local roll = (seed % 10000) / 10000
    local sa = 0.5
    if roll < ea - 0.05 then sa = 1 end
    if roll > ea + 0.05 then sa = 0 end
    if sa == 1 and a.rating < b.rating then upsets = upsets + 1 end
    if sa == 0 and a.rating > b.rating then upsets = upsets + 1 end
    members[p] = after_game(a, sa, b.rating)
    members[p + 1] = after_game(b, 1 - sa, a.rating)
    p = p + 2
  end
  if round % 10000 == 9999 then
    local top = members[1]
    local total = 0
    for k = 1, #members do total = total + members[k].rating end
    print("round " .. fmt(round + 1) .. " leader " .. fmt(top.id) .. " rating " .. real(top.rating) ..
          " games " .. fmt(top.played) .. " won " .. fmt(top.wins) .. " lost " .. fmt(top.losses) ..
          " drawn " .. fmt(top.draws) .. " mean " .. real(total / #members) .. " upsets " .. fmt(upsets))
  end
end
sort_by_rating(members)
for k = 1, 5 do
  local m = members[k]
  print("place " .. fmt(k) .. " member " .. fmt(m.id) .. " rating " .. real(m.rating) ..
        " record " .. fmt(m.wins) .. "-" .. fmt(m.losses) .. "-" .. fmt(m.draws))
end
local last = members[#members]
print("last member " .. fmt(last.id) .. " rating " .. real(last.rating))
