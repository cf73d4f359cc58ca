-- Noughts and crosses played out to the end from every opening: for each
-- first move, the games are counted by how they end (a win for either
-- side or a draw), and a minimax gives the opening's value, quicker wins
-- scoring higher. The board is a list of nine cells (0 empty, 1 or 2 a
-- mark); a move is made, the rest is searched by a recursive call and the
-- move is taken back. Three rounds, each scoring a win higher (top 10,
-- 20, 30).
local function fmt(x) return string.format("%d", x) end

local function line(b, i, j, k, p) return b[i + 1] == p and b[j + 1] == p and b[k + 1] == p end

local function won(b, p)
  return line(b, 0, 1, 2, p) or line(b, 3, 4, 5, p) or line(b, 6, 7, 8, p) or
    line(b, 0, 3, 6, p) or line(b, 1, 4, 7, p) or line(b, 2, 5, 8, p) or
    line(b, 0, 4, 8, p) or line(b, 2, 4, 6, p)
end

-- How many games from here end as `outcome` (1 or 2 a win, 0 a draw);
-- p is to move, `last` moved before.
local function count(b, p, free, outcome)
  local last = 3 - p
  if won(b, last) then if outcome == last then return 1 else return 0 end end
  if free == 0 then if outcome == 0 then return 1 else return 0 end end
  local total = 0
  for i = 1, 9 do
    if b[i] == 0 then
      b[i] = p
      total = total + count(b, 3 - p, free - 1, outcome)
      b[i] = 0
    end
  end
  return total
end

-- The value for p to move: top - depth for a win, depth - top for a loss.
local function score(b, p, free, depth, top)
  if won(b, 3 - p) then return depth - top end
  if free == 0 then return 0 end
  local best = -100
  for i = 1, 9 do
    if b[i] == 0 then
      b[i] = p
      local s = -score(b, 3 - p, free - 1, depth + 1, top)
      b[i] = 0
      if s > best then best = s end
    end
  end
  return best
end

local function round(top)
  local all = {0, 0, 0}
  local sum = 0
  for first = 0, 8 do
    local b = {0, 0, 0, 0, 0, 0, 0, 0, 0}
    b[first + 1] = 1
    local xs = count(b, 2, 8, 1)
    local os = count(b, 2, 8, 2)
    local ds = count(b, 2, 8, 0)
    local v = -score(b, 2, 8, 1, top)
    all = {all[1] + xs, all[2] + os, all[3] + ds}
    sum = sum + v
    print("top " .. fmt(top) .. " opening " .. fmt(first) .. ": x wins " .. fmt(xs) .. ", o wins " .. fmt(os) .. ", draws " .. fmt(ds) .. ", value " .. fmt(v))
  end
  print("top " .. fmt(top) .. " all games: x wins " .. fmt(all[1]) .. ", o wins " .. fmt(all[2]) .. ", draws " .. fmt(all[3]) .. ", values summed " .. fmt(sum))
end

for top = 10, 30, 10 do round(top) end
