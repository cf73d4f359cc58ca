-- Tic-tac-toe by full minimax on nine numbers, with any and fold helpers
-- taking closures (same output as main.tovu).
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}

local function any(xs, f)
  for i = 1, #xs do
    if f(xs[i]) then return true end
  end
  return false
end

local function fold(xs, acc, f)
  for i = 1, #xs do acc = f(acc, xs[i]) end
  return acc
end

local function map(xs, f)
  local out = {}
  for i = 1, #xs do out[i] = f(xs[i]) end
  return out
end

local function filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end

local CELLS = {0, 1, 2, 3, 4, 5, 6, 7, 8}

local function has_won(b, p)
  return any(LINES, function(l) return b[l[1] + 1] == p and b[l[2] + 1] == p and b[l[3] + 1] == p end)
end

local function free_cells(b)
  return filter(CELLS, function(i) return b[i + 1] == 0 end)
end

local function better(p, a, b)
  if p == 1 then if b > a then return b else return a end
  else if b < a then return b else return a end end
end

local function set(b, c, v)
  local n = {}
  for i = 1, 9 do n[i] = b[i] end
  n[c + 1] = v
  return n
end

local function score(b, p)
  if has_won(b, 1) then return 1 end
  if has_won(b, 2) then return -1 end
  local free = free_cells(b)
  if #free == 0 then return 0 end
  local scores = map(free, function(c) return score(set(b, c, p), 3 - p) end)
  local worst = p == 1 and -2 or 2
  return fold(scores, worst, function(best, s) return better(p, best, s) end)
end

local function show(xs)
  local parts = {}
  for i = 1, #xs do parts[i] = tostring(xs[i]) end
  return "[" .. table.concat(parts, ", ") .. "]"
end

local empty = {0, 0, 0, 0, 0, 0, 0, 0, 0}
for _, first in ipairs({1, 2}) do
  local scores = map(CELLS, function(c) return score(set(empty, c, first), 3 - first) end)
  local worst = first == 1 and -2 or 2
  print("player " .. first .. " opens: " .. show(scores) .. " value " ..
    fold(scores, worst, function(best, s) return better(first, best, s) end))
  local target = first == 1 and 1 or -1
  local wins = filter(CELLS, function(c) return scores[c + 1] == target end)
  local drawn = filter(scores, function(s) return s == 0 end)
  print("  winning openings: " .. #wins .. ", drawn: " .. #drawn)
end
for i = 0, 8 do
  local after = set(empty, i, 1)
  local replies = map(free_cells(after), function(j) return score(set(after, j, 2), 1) end)
  print("X " .. i .. ", O replies: " .. show(replies) .. " sum " .. fold(replies, 0, function(t, s) return t + s end))
end
