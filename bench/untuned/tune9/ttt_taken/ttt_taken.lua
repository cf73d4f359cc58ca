-- Tic-tac-toe with players and cells as tagged values (same output as main.tovu).
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}
local X, O = {tag = "X"}, {tag = "O"}
local EMPTY = {tag = "Empty"}
local function Taken(p) return {tag = "Taken", player = p} end

local function owner(board, i)
  local c = board[i + 1]
  if c.tag == "Taken" then return c.player.tag end
  return ""
end

local function winner(board)
  for _, line in ipairs(LINES) do
    local a = owner(board, line[1])
    if a ~= "" and a == owner(board, line[2]) and a == owner(board, line[3]) then return a end
  end
  return ""
end

local function next_player(p)
  if p == X then return O else return X end
end

local function is_empty(board, i) return board[i + 1].tag == "Empty" end

local function set(b, i, v)
  local c = {}
  for k = 1, #b do c[k] = b[k] end
  c[i + 1] = v
  return c
end

local function minimax(board, p, depth)
  local w = winner(board)
  if w == "X" then return {10 - depth, 1} end
  if w == "O" then return {depth - 10, 1} end
  local best = (p.tag == "X") and -100 or 100
  local games = 0
  for i = 0, 8 do
    if is_empty(board, i) then
      local r = minimax(set(board, i, Taken(p)), next_player(p), depth + 1)
      games = games + r[2]
      if p.tag == "X" and r[1] > best then best = r[1] end
      if p.tag == "O" and r[1] < best then best = r[1] end
    end
  end
  if games == 0 then return {0, 1} end
  return {best, games}
end

local function show(board)
  local out = {}
  for i = 0, 8 do
    if is_empty(board, i) then out[#out + 1] = "." else out[#out + 1] = owner(board, i) end
  end
  return table.concat(out, "")
end

local board = {EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY}
local total = 0
for i = 0, 8 do
  local r = minimax(set(board, i, Taken(X)), O, 1)
  print("X at " .. i .. ": score " .. r[1] .. ", games " .. r[2])
  total = total + r[2]
end
print("games: " .. total)
for i = 0, 8 do
  local r = minimax(set(board, i, Taken(O)), X, 1)
  print("O at " .. i .. ": score " .. r[1] .. ", games " .. r[2])
end
local b = set(set(set(board, 4, Taken(X)), 0, Taken(O)), 8, Taken(X))
local r = minimax(b, O, 3)
print(show(b) .. " O to move: " .. r[1] .. " over " .. r[2] .. " games")
