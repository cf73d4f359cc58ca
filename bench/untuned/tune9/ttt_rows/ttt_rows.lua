-- Tic-tac-toe with the board as three rows of three strings (same output as main.tovu).
local function Move(row, col, score, games) return {row = row, col = col, score = score, games = games} end

local function three(a, b, c, m) return a == m and b == m and c == m end

local function won(board, m)
  for r = 1, 3 do
    local line = board[r]
    if three(line[1], line[2], line[3], m) then return true end
  end
  for c = 1, 3 do
    if three(board[1][c], board[2][c], board[3][c], m) then return true end
  end
  return three(board[1][1], board[2][2], board[3][3], m) or three(board[1][3], board[2][2], board[3][1], m)
end

local function set(xs, i, v)
  local c = {}
  for k = 1, #xs do c[k] = xs[k] end
  c[i + 1] = v
  return c
end

local function put(board, r, c, m)
  return set(board, r, set(board[r + 1], c, m))
end

local function other(m)
  if m == "X" then return "O" else return "X" end
end

local function better(m, s, best)
  if m == "X" then return s > best else return s < best end
end

local function search(board, m, depth)
  if won(board, "X") then return Move(-1, -1, 10 - depth, 1) end
  if won(board, "O") then return Move(-1, -1, depth - 10, 1) end
  local best = Move(-1, -1, (m == "X") and -100 or 100, 0)
  local games = 0
  for r = 0, 2 do
    for c = 0, 2 do
      if board[r + 1][c + 1] == " " then
        local reply = search(put(board, r, c, m), other(m), depth + 1)
        games = games + reply.games
        if better(m, reply.score, best.score) then
          best = Move(r, c, reply.score, 0)
        end
      end
    end
  end
  if games == 0 then return Move(-1, -1, 0, 1) end
  return Move(best.row, best.col, best.score, games)
end

local function picture(board)
  local rows = {}
  for k = 1, #board do rows[k] = table.concat(board[k], "") end
  return table.concat(rows, "|")
end

local empty = {{" ", " ", " "}, {" ", " ", " "}, {" ", " ", " "}}
local total = 0
for r = 0, 2 do
  for c = 0, 2 do
    local reply = search(put(empty, r, c, "X"), "O", 1)
    print(string.format("X at %d,%d: score %d, O answers %d,%d, games %d", r, c, reply.score, reply.row, reply.col, reply.games))
    total = total + reply.games
  end
end
print("games from the empty board: " .. total)
local whole = search(empty, "X", 0)
print("X's first move: " .. whole.row .. "," .. whole.col .. " score " .. whole.score .. " games " .. whole.games)
local late = put(put(put(empty, 0, 0, "X"), 1, 1, "O"), 2, 2, "X")
local answer = search(late, "O", 3)
print("[" .. picture(late) .. "] O answers " .. answer.row .. "," .. answer.col .. " score " .. answer.score)
