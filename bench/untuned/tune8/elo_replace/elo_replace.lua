-- An Elo club whose players are put back after each game by a new list:
-- a helper copies the list, the new record at the player's place and the
-- old item anywhere else. A seeded generator picks the pairs, the Elo rule
-- moves both, and every round the table is ordered by an insertion sort
-- and its head shown.
local function next_seed(s) return (s * 48271) % 2147483647 end

local function replaced(ps, at, p)
  local out = {}
  for k = 0, #ps - 1 do
    if k == at then out[k + 1] = p else out[k + 1] = ps[k + 1] end
  end
  return out
end

local function expected(a, b) return 1 / (1 + 10 ^ ((b.rating - a.rating) / 400)) end

local function ordered(ps)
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

local function cell(t, w)
  local s = tostring(t)
  if #s >= w then return s end
  return s .. string.rep(" ", w - #s)
end

local ps = {}
for i = 0, 47 do ps[i + 1] = {name = "player" .. (i + 1), rating = 1400 + (i % 8) * 25, played = 0, won = 0} end
local seed = 31337
for round = 1, 12000 do
  for _ = 1, 24 do
    seed = next_seed(seed)
    local a = seed % #ps
    seed = next_seed(seed)
    local b = seed % #ps
    if a ~= b then
      local pa, pb = ps[a + 1], ps[b + 1]
      local ea = expected(pa, pb)
      seed = next_seed(seed)
      local sa = (seed % 1000) / 1000 < ea and 1 or 0
      ps = replaced(ps, a, {name = pa.name, rating = pa.rating + 24 * (sa - ea), played = pa.played + 1, won = pa.won + sa})
      ps = replaced(ps, b, {name = pb.name, rating = pb.rating + 24 * (ea - sa), played = pb.played + 1, won = pb.won + 1 - sa})
    end
  end
  ps = ordered(ps)
  if round % 800 == 0 then
    print("round " .. round)
    for r = 1, 6 do
      local p = ps[r]
      print("  " .. cell(p.name, 10) .. cell(string.format("%.1f", p.rating), 8) .. cell(p.won, 5) .. p.played)
    end
  end
end
