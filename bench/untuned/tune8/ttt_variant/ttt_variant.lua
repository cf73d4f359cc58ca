-- Tic-tac-toe with the marks as tagged values (same output as main.tovu).
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}
local X, O, BLANK = {tag = "X"}, {tag = "O"}, {tag = "Blank"}

local function is_blank(m) return m == BLANK end

local function line_winner(board, line)
  local a = board[line[1] + 1]
  if is_blank(a) then return "" end
  if a.tag == board[line[2] + 1].tag and a.tag == board[line[3] + 1].tag then return a.tag else return "" end
end

local function winner(board)
  for _, line in ipairs(LINES) do
    local w = line_winner(board, line)
    if w ~= "" then return w end
  end
  return ""
end

local function opponent(m)
  if m == X then return O elseif m == O then return X else return BLANK end
end

local function free_cells(board)
  local r = {}
  for i = 0, 8 do if is_blank(board[i + 1]) then r[#r + 1] = i end end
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

local function value(board, turn)
  local w = winner(board)
  if w == "X" then return 1 end
  if w == "O" then return -1 end
  local moves = free_cells(board)
  if #moves == 0 then return 0 end
  local scores = map(moves, function(i) return value(set(board, i, turn), opponent(turn)) end)
  local best = scores[1]
  for k = 2, #scores do
    if turn == X then
      if scores[k] > best then best = scores[k] end
    else
      if scores[k] < best then best = scores[k] end
    end
  end
  return best
end

local function cell_text(m)
  if m == X then return "X" elseif m == O then return "O" else return "-" end
end

local function show_list(xs)
  local parts = {}
  for k = 1, #xs do parts[k] = tostring(xs[k]) end
  return "[" .. table.concat(parts, ", ") .. "]"
end

local board = {}
for i = 1, 9 do board[i] = BLANK end
local iota = {}
for i = 0, 8 do iota[i + 1] = i end
local scores = map(iota, function(i) return value(set(board, i, X), O) end)
print("first-move scores " .. show_list(scores))
local replies = map(iota, function(i) return value(set(board, i, O), X) end)
print("scores when O opens " .. show_list(replies))
local line = set(set(set(board, 0, X), 4, O), 8, X)
local shown = table.concat(map(line, cell_text), "")
print(shown .. " O to move: " .. show_list(map(free_cells(line), function(i) return value(set(line, i, O), X) end)))
