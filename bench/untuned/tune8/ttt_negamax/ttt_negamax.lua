-- Tic-tac-toe by negamax on a list of nine numbers (same output as main.tovu).
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}

local function Result(score, cell, nodes) return {score = score, cell = cell, nodes = nodes} end

local function line_sum(board, line)
  return board[line[1] + 1] + board[line[2] + 1] + board[line[3] + 1]
end

local function has_won(board, side)
  for k = 1, #LINES do
    if line_sum(board, LINES[k]) == 3 * side then return true end
  end
  return false
end

local function negamax(board, side, depth)
  if has_won(board, 0 - side) then return Result(depth - 10, -1, 1) end
  local best = Result(-100, -1, 1)
  local nodes = 1
  for cell = 0, 8 do
    if board[cell + 1] == 0 then
      board[cell + 1] = side
      local r = negamax(board, 0 - side, depth + 1)
      board[cell + 1] = 0
      nodes = nodes + r.nodes
      if 0 - r.score > best.score then best = Result(0 - r.score, cell, 0) end
    end
  end
  if best.cell < 0 then return Result(0, -1, nodes) end
  return Result(best.score, best.cell, nodes)
end

local board = {0, 0, 0, 0, 0, 0, 0, 0, 0}
local total = 0
for cell = 0, 8 do
  local b = {}
  for k = 1, 9 do b[k] = board[k] end
  b[cell + 1] = 1
  local r = negamax(b, -1, 1)
  print("X at " .. cell .. ": score " .. (0 - r.score) .. ", reply " .. r.cell .. ", positions " .. r.nodes)
  total = total + r.nodes
end
for cell = 0, 8 do
  local b = {}
  for k = 1, 9 do b[k] = board[k] end
  b[cell + 1] = -1
  local r = negamax(b, 1, 1)
  print("O at " .. cell .. ": score " .. (0 - r.score) .. ", reply " .. r.cell .. ", positions " .. r.nodes)
end
local whole = negamax(board, 1, 0)
print("empty board: score " .. whole.score .. ", best " .. whole.cell .. ", positions " .. whole.nodes .. " (" .. (total + 1) .. ")")
