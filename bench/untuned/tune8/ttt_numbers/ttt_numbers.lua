-- Tic-tac-toe by full minimax on a list of nine numbers (same output as main.tovu).
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}

local function winner(board)
  for _, line in ipairs(LINES) do
    local a = board[line[1] + 1]
    if a ~= 0 and a == board[line[2] + 1] and a == board[line[3] + 1] then return a end
  end
  return 0
end

local function other(p) return 3 - p end

local function empty_cells(board)
  local r = {}
  for i = 0, 8 do if board[i + 1] == 0 then r[#r + 1] = i end end
  return r
end

local function set(b, i, v)
  local c = {}
  for k = 1, #b do c[k] = b[k] end
  c[i + 1] = v
  return c
end

local function map(xs, f)
  local r = {}
  for k = 1, #xs do r[k] = f(xs[k]) end
  return r
end

local function best_of(scores, p)
  local best = scores[1]
  for k = 2, #scores do
    local s = scores[k]
    if p == 1 and s > best then best = s end
    if p == 2 and s < best then best = s end
  end
  return best
end

local function minimax(board, p)
  local w = winner(board)
  if w == 1 then return 1 end
  if w == 2 then return -1 end
  local moves = empty_cells(board)
  if #moves == 0 then return 0 end
  local scores = map(moves, function(m) return minimax(set(board, m, p), other(p)) end)
  return best_of(scores, p)
end

local function scores_text(scores)
  return table.concat(map(scores, function(s) return tostring(s) end), " ")
end

local board = {}
for i = 1, 9 do board[i] = 0 end
local iota = {}
for i = 0, 8 do iota[i + 1] = i end
for _, first in ipairs({1, 2}) do
  local scores = map(iota, function(i) return minimax(set(board, i, first), other(first)) end)
  print("player " .. first .. " opens: " .. scores_text(scores))
end
local mid = set(set(board, 4, 1), 0, 2)
print("after X centre, O corner: " .. scores_text(map(empty_cells(mid), function(i) return minimax(set(mid, i, 1), 2) end)))
