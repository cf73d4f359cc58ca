-- Tic-tac-toe played by full minimax search (no pruning): the value of the
-- empty board, then a game of best play after each of X's nine openings,
-- with the number of positions every search looked at.

local LINES = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 4, 7}, {2, 5, 8}, {3, 6, 9}, {1, 5, 9}, {3, 5, 7}}

local function winner(b)
  for i = 1, 8 do
    local ln = LINES[i]
    local a = b[ln[1]]
    if a ~= 0 and a == b[ln[2]] and a == b[ln[3]] then return a end
  end
  return 0
end

-- X (1) wants a high score, O (2) a low one; a quicker win scores more.
local function minimax(b, player, filled)
  local w = winner(b)
  if w == 1 then return 10 - filled, 1 end
  if w == 2 then return filled - 10, 1 end
  if filled == 9 then return 0, 1 end
  local best = player == 1 and -100 or 100
  local nodes = 1
  for i = 1, 9 do
    if b[i] == 0 then
      b[i] = player
      local s, n = minimax(b, 3 - player, filled + 1)
      b[i] = 0
      nodes = nodes + n
      if player == 1 then
        if s > best then best = s end
      else
        if s < best then best = s end
      end
    end
  end
  return best, nodes
end

-- The first empty cell with the best score for the player to move (0-based).
local function best_move(b, player, filled)
  local cell, best, nodes = -1, 0, 0
  for i = 1, 9 do
    if b[i] == 0 then
      b[i] = player
      local s, n = minimax(b, 3 - player, filled + 1)
      b[i] = 0
      nodes = nodes + n
      local better
      if cell < 0 then better = true
      elseif player == 1 then better = s > best
      else better = s < best end
      if better then cell, best = i - 1, s end
    end
  end
  return cell, best, nodes
end

local function mark(v)
  if v == 1 then return "X" elseif v == 2 then return "O" else return "." end
end

local function board_text(b)
  local s = ""
  for i = 1, 9 do
    s = s .. mark(b[i])
    if i == 3 or i == 6 then s = s .. "/" end
  end
  return s
end

local function empty_board()
  return {0, 0, 0, 0, 0, 0, 0, 0, 0}
end

local function play_from(first)
  local b = empty_board()
  b[first + 1] = 1
  local player, filled = 2, 1
  local moves = string.format("%d", first)
  local nodes = 0
  while winner(b) == 0 and filled < 9 do
    local cell, _, n = best_move(b, player, filled)
    nodes = nodes + n
    b[cell + 1] = player
    moves = moves .. " " .. string.format("%d", cell)
    player = 3 - player
    filled = filled + 1
  end
  local w = winner(b)
  local result = w == 0 and "draw" or (mark(w) .. " wins")
  print(string.format("opening %d: %s | %s | %s | nodes %d", first, moves, board_text(b), result, nodes))
  return nodes
end

-- The score of every reply of O to every opening of X, one row per opening.
local function reply_table()
  local nodes = 0
  for x = 0, 8 do
    local row = ""
    for o = 0, 8 do
      if o == x then
        row = row .. " ."
      else
        local b = empty_board()
        b[x + 1] = 1
        b[o + 1] = 2
        local s, n = minimax(b, 1, 2)
        nodes = nodes + n
        row = row .. " " .. string.format("%d", s)
      end
    end
    print(string.format("X at %d:%s", x, row))
  end
  return nodes
end

-- One whole analysis; the benchmark runs it a few times over.
local function analyse()
  local score, nodes = minimax(empty_board(), 1, 0)
  print(string.format("empty board: score %d, nodes %d", score, nodes))
  local total = nodes
  for first = 0, 8 do
    total = total + play_from(first)
  end
  total = total + reply_table()
  local cell, s, n = best_move(empty_board(), 1, 0)
  total = total + n
  print(string.format("best opening cell %d score %d", cell, s))
  print(string.format("positions searched: %d", total))
end

for round = 1, 3 do
  print(string.format("round %d", round))
  analyse()
end
