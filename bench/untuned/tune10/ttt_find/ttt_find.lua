-- Tic-tac-toe by full minimax on a list of nine numbers (same output as main.tovu).
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}

local function winner(board)
  for _, l in ipairs(LINES) do
    local a = board[l[1] + 1]
    if a ~= 0 and a == board[l[2] + 1] and a == board[l[3] + 1] then return a end
  end
  return 0
end

-- The best move for player: cell (-1 when over) and the score for X.
local function best_move(board, player)
  local w = winner(board)
  if w == 1 then return -1, 1 end
  if w == 2 then return -1, -1 end
  local cell, best = -1, nil
  for i = 1, 9 do
    if board[i] == 0 then
      board[i] = player
      local _, s = best_move(board, 3 - player)
      board[i] = 0
      if best == nil or (player == 1 and s > best) or (player == 2 and s < best) then
        cell, best = i - 1, s
      end
    end
  end
  if best == nil then return -1, 0 end
  return cell, best
end

local board = {0, 0, 0, 0, 0, 0, 0, 0, 0}
for _, first in ipairs({1, 2}) do
  for i = 0, 8 do
    board[i + 1] = first
    local c, s = best_move(board, 3 - first)
    board[i + 1] = 0
    print("player " .. first .. " at " .. i .. ": score " .. s .. ", reply " .. c)
  end
end
local total = 0
for i = 0, 8 do
  local line = ""
  for j = 0, 8 do
    if j ~= i then
      board[i + 1], board[j + 1] = 1, 2
      local _, s = best_move(board, 1)
      board[i + 1], board[j + 1] = 0, 0
      line = line .. " " .. s
      total = total + s
    end
  end
  print("X " .. i .. ":" .. line)
end
print("sum over pairs " .. total)
