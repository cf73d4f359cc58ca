-- Tic-tac-toe with cells as tagged values holding a player record (same output as main.tovu).
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}
local CROSS = {mark = "X", sign = 1}
local NOUGHT = {mark = "O", sign = -1}
local EMPTY = {tag = "Empty"}
local function Mark(p) return {tag = "Mark", player = p} end

local function opponent(p)
  if p.mark == "X" then return NOUGHT else return CROSS end
end

local function held_by(c, p)
  if c.tag == "Mark" then return c.player.mark == p.mark end
  return false
end

local function is_free(c) return c.tag == "Empty" end

local function filter(xs, f)
  local r = {}
  for k = 1, #xs do if f(xs[k]) then r[#r + 1] = xs[k] end end
  return r
end

local function map(xs, f)
  local r = {}
  for k = 1, #xs do r[k] = f(xs[k]) end
  return r
end

local function iota(n)
  local r = {}
  for i = 1, n do r[i] = i - 1 end
  return r
end

local function set(b, i, v)
  local c = {}
  for k = 1, #b do c[k] = b[k] end
  c[i + 1] = v
  return c
end

local function has_line(board, p)
  local full = filter(LINES, function(l)
    return held_by(board[l[1] + 1], p) and held_by(board[l[2] + 1], p) and held_by(board[l[3] + 1], p)
  end)
  return #full > 0
end

local function free_cells(board)
  return filter(iota(9), function(i) return is_free(board[i + 1]) end)
end

local function pick(scores, p)
  local best = scores[1]
  for k = 2, #scores do
    if (scores[k] - best) * p.sign > 0 then best = scores[k] end
  end
  return best
end

local score
score = function(board, p, depth)
  if has_line(board, CROSS) then return 10 - depth end
  if has_line(board, NOUGHT) then return depth - 10 end
  local free = free_cells(board)
  if #free == 0 then return 0 end
  local nxt = opponent(p)
  local scores = map(free, function(i) return score(set(board, i, Mark(p)), nxt, depth + 1) end)
  return pick(scores, p)
end

local function cell_text(c)
  if c.tag == "Mark" then return c.player.mark end
  return "."
end

local function picture(board)
  return table.concat(map(board, cell_text), "")
end

local function show(xs)
  local r = {}
  for k = 1, #xs do r[k] = tostring(xs[k]) end
  return "[" .. table.concat(r, ", ") .. "]"
end

local board = map(iota(9), function(i) return EMPTY end)
local firsts = map(iota(9), function(i) return score(set(board, i, Mark(CROSS)), NOUGHT, 1) end)
print("X opens, scores by cell: " .. show(firsts))
local best = pick(firsts, CROSS)
print("best for X: " .. best .. " at cells " .. show(filter(iota(9), function(i) return firsts[i + 1] == best end)))
local corner = set(set(board, 0, Mark(CROSS)), 4, Mark(NOUGHT))
local replies = map(free_cells(corner), function(i) return score(set(corner, i, Mark(CROSS)), NOUGHT, 3) end)
print(picture(corner) .. " X to move, scores: " .. show(replies))
local lost = set(set(corner, 1, Mark(CROSS)), 8, Mark(NOUGHT))
print(picture(lost) .. " O to move: " .. score(lost, NOUGHT, 4) .. " X to move: " .. score(lost, CROSS, 4))
