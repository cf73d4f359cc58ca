-- Tic-tac-toe by full minimax, the board played and taken back in place.
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}

local function wins(board, p)
  for _, line in ipairs(LINES) do
    if board[line[1] + 1] == p and board[line[2] + 1] == p and board[line[3] + 1] == p then
      return true
    end
  end
  return false
end

local function full(board)
  for _, cell in ipairs(board) do
    if cell == 0 then return false end
  end
  return true
end

local function minimax(board, turn)
  if wins(board, 1) then return 1 end
  if wins(board, 2) then return -1 end
  if full(board) then return 0 end
  local best = turn == 1 and -2 or 2
  for i = 0, 8 do
    if board[i + 1] == 0 then
      board[i + 1] = turn
      local score = minimax(board, 3 - turn)
      board[i + 1] = 0
      if turn == 1 then best = math.max(best, score) else best = math.min(best, score) end
    end
  end
  return best
end

local board = {0, 0, 0, 0, 0, 0, 0, 0, 0}
local names = {"O wins", "draw", "X wins"}
local tally = {0, 0, 0}
for round = 0, 2 do
  for i = 0, 8 do
    board[i + 1] = 1
    local score = minimax(board, 2)
    board[i + 1] = 0
    if round == 0 then
      print("move " .. i .. " (row " .. math.floor(i / 3) .. ", col " .. (i % 3) .. "): " .. names[score + 2])
    end
    tally[score + 2] = tally[score + 2] + 1
  end
end
print("openings: " .. tally[3] .. " won, " .. tally[2] .. " drawn, " .. tally[1] .. " lost")
