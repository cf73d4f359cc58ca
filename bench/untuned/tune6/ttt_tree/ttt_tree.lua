-- Tic-tac-toe game trees walked to the end with plain minimax. The board is
-- a table of nine numbers (0 empty, 1 for X, 2 for O). The eight winning
-- lines are kept as a table of triples; a second check writes the lines out
-- by hand, and the two must agree on every finished board. From each
-- opening (X somewhere, then O somewhere else) the search finds the value
-- for X, its best reply and how many games end in a win, a loss or a draw.
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}

local function winner(board)
  for _, line in ipairs(LINES) do
    local a = board[line[1] + 1]
    if a ~= 0 and a == board[line[2] + 1] and a == board[line[3] + 1] then
      return a
    end
  end
  return 0
end

local function has_won(b, p)
  return (b[1] == p and b[2] == p and b[3] == p) or (b[4] == p and b[5] == p and b[6] == p) or
    (b[7] == p and b[8] == p and b[9] == p) or (b[1] == p and b[4] == p and b[7] == p) or
    (b[2] == p and b[5] == p and b[8] == p) or (b[3] == p and b[6] == p and b[9] == p) or
    (b[1] == p and b[5] == p and b[9] == p) or (b[3] == p and b[5] == p and b[7] == p)
end

local function free_cells(board)
  local n = 0
  for i = 1, 9 do
    if board[i] == 0 then n = n + 1 end
  end
  return n
end

local function minimax(board, turn)
  if has_won(board, 1) then return 1 end
  if has_won(board, 2) then return -1 end
  if free_cells(board) == 0 then return 0 end
  local best = turn == 1 and -2 or 2
  for i = 1, 9 do
    if board[i] == 0 then
      board[i] = turn
      local v = minimax(board, 3 - turn)
      board[i] = 0
      if turn == 1 and v > best then best = v end
      if turn == 2 and v < best then best = v end
    end
  end
  return best
end

local function tally(board, turn)
  local w = winner(board)
  local mismatch = 0
  if ((w == 1) ~= has_won(board, 1)) or ((w == 2) ~= has_won(board, 2)) then mismatch = 1 end
  if w == 1 then return {1, 0, 0, mismatch} end
  if w == 2 then return {0, 1, 0, mismatch} end
  if free_cells(board) == 0 then return {0, 0, 1, mismatch} end
  local x, o, d = 0, 0, 0
  for i = 1, 9 do
    if board[i] == 0 then
      board[i] = turn
      local r = tally(board, 3 - turn)
      board[i] = 0
      x = x + r[1]; o = o + r[2]; d = d + r[3]; mismatch = mismatch + r[4]
    end
  end
  return {x, o, d, mismatch}
end

local function fmt(x) return string.format("%d", x) end

local sum_x, sum_o, sum_d, sum_bad, value_sum = 0, 0, 0, 0, 0
for first = 0, 8 do
  for second = 0, 8 do
    if second ~= first then
      local b = {0, 0, 0, 0, 0, 0, 0, 0, 0}
      b[first + 1] = 1
      b[second + 1] = 2
      local best, reply = -2, -1
      for i = 0, 8 do
        if b[i + 1] == 0 then
          b[i + 1] = 1
          local v = minimax(b, 2)
          b[i + 1] = 0
          if v > best then best = v; reply = i end
        end
      end
      value_sum = value_sum + best
      if first % 4 == 0 and second % 3 == 1 then
        local t = tally(b, 1)
        sum_x = sum_x + t[1]; sum_o = sum_o + t[2]; sum_d = sum_d + t[3]; sum_bad = sum_bad + t[4]
        print("x " .. fmt(first) .. " o " .. fmt(second) .. ": value " .. fmt(best) .. " reply " .. fmt(reply) ..
          " games " .. fmt(t[1]) .. "/" .. fmt(t[2]) .. "/" .. fmt(t[3]))
      end
    end
  end
end
print("values " .. fmt(value_sum) .. " x wins " .. fmt(sum_x) .. " o wins " .. fmt(sum_o) .. " draws " ..
  fmt(sum_d) .. " disagreements " .. fmt(sum_bad))
-- The whole game from the empty board, twice over.
for round = 1, 2 do
  local empty = {0, 0, 0, 0, 0, 0, 0, 0, 0}
  local t = tally(empty, 1)
  print("empty board: value " .. fmt(minimax(empty, 1)) .. " games " .. fmt(t[1]) .. "/" .. fmt(t[2]) .. "/" ..
    fmt(t[3]) .. " disagreements " .. fmt(t[4]))
end
