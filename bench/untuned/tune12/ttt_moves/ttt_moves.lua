-- Tic-tac-toe by full minimax: from the empty board, the score of every
-- first move, searching every game to its end.
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}

local function winner(b)
  for i = 1, #LINES do
    local line = LINES[i]
    local a = b[line[1] + 1]
    if a ~= 0 and a == b[line[2] + 1] and a == b[line[3] + 1] then return a end
  end
  return 0
end

local function with(b, i, v)
  local c = {}
  for k = 1, 9 do c[k] = b[k] end
  c[i + 1] = v
  return c
end

local function minimax(b, player, depth)
  local w = winner(b)
  if w == 1 then return 10 - depth end
  if w == 2 then return depth - 10 end
  if depth == 9 then return 0 end
  local best = player == 1 and -100 or 100
  for i = 0, 8 do
    if b[i + 1] == 0 then
      local s = minimax(with(b, i, player), 3 - player, depth + 1)
      if player == 1 then
        if s > best then best = s end
      else
        if s < best then best = s end
      end
    end
  end
  return best
end

local function show(b)
  local marks = {".", "X", "O"}
  local rows = {}
  for r = 0, 2 do
    rows[#rows + 1] = marks[b[r * 3 + 1] + 1] .. marks[b[r * 3 + 2] + 1] .. marks[b[r * 3 + 3] + 1]
  end
  return table.concat(rows, "/")
end

local empty = {0, 0, 0, 0, 0, 0, 0, 0, 0}
local total = 0
for round = 0, 3 do
  for m = 0, 8 do
    local s = minimax(with(empty, m, 1), 2, 1)
    if round == 0 then print("X at " .. m .. ": score " .. s) end
    total = total + s
  end
end
local corner = with(empty, 0, 1)
for m = 1, 8 do
  local s = minimax(with(corner, m, 2), 1, 2)
  print(show(with(corner, m, 2)) .. " " .. s)
  total = total + s
end
print("total " .. total)
