-- Tic-tac-toe by full minimax on nine numbers, each search answering the
-- score and the games beneath (same output as main.tovu).
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}

local function three(b, i, j, k)
  return b[i + 1] ~= 0 and b[i + 1] == b[j + 1] and b[j + 1] == b[k + 1]
end

local function winner(b)
  for _, l in ipairs(LINES) do
    if three(b, l[1], l[2], l[3]) then return b[l[1] + 1] end
  end
  return 0
end

local function set(b, c, v)
  local n = {}
  for i = 1, 9 do n[i] = b[i] end
  n[c + 1] = v
  return n
end

local function games(score, x, o, draws)
  return {score = score, x = x, o = o, draws = draws}
end

local function search(b, p, played)
  local w = winner(b)
  if w == 1 then return games(1, 1, 0, 0) end
  if w == 2 then return games(-1, 0, 1, 0) end
  if played == 9 then return games(0, 0, 0, 1) end
  local best = p == 1 and -2 or 2
  local total = games(0, 0, 0, 0)
  for c = 0, 8 do
    if b[c + 1] == 0 then
      local g = search(set(b, c, p), 3 - p, played + 1)
      if p == 1 then
        if g.score > best then best = g.score end
      else
        if g.score < best then best = g.score end
      end
      total = games(best, total.x + g.x, total.o + g.o, total.draws + g.draws)
    end
  end
  return total
end

local function show(first, c, g)
  print("player " .. first .. " at " .. c .. ": score " .. g.score .. ", games " .. (g.x + g.o + g.draws) ..
    " (x " .. g.x .. ", o " .. g.o .. ", drawn " .. g.draws .. ")")
end

local empty = {0, 0, 0, 0, 0, 0, 0, 0, 0}
for _, first in ipairs({1, 2}) do
  local all = search(empty, first, 0)
  print("player " .. first .. " first: score " .. all.score .. ", games " .. (all.x + all.o + all.draws))
  for c = 0, 8 do
    show(first, c, search(set(empty, c, first), 3 - first, 1))
  end
end
local sum = 0
for i = 0, 8 do
  local row = ""
  for j = 0, 8 do
    if j ~= i then
      local g = search(set(set(empty, i, 1), j, 2), 1, 2)
      row = row .. " " .. g.score
      sum = sum + g.x - g.o
    end
  end
  print("X " .. i .. ":" .. row)
end
print("x wins less o wins over the pairs: " .. sum)
