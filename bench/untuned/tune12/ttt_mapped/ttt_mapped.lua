-- Tic-tac-toe by full minimax in the style of array methods, with small
-- map, filter and find helpers of its own.
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}
local CELLS = {}
for i = 0, 8 do CELLS[#CELLS + 1] = i end

local function map(xs, f)
  local out = {}
  for k = 1, #xs do out[k] = f(xs[k]) end
  return out
end
local function filter(xs, f)
  local out = {}
  for k = 1, #xs do if f(xs[k]) then out[#out + 1] = xs[k] end end
  return out
end
local function find(xs, f)
  for k = 1, #xs do if f(xs[k]) then return xs[k] end end
  return nil
end
local function lmax(xs) local m = xs[1] for k = 2, #xs do if xs[k] > m then m = xs[k] end end return m end
local function lmin(xs) local m = xs[1] for k = 2, #xs do if xs[k] < m then m = xs[k] end end return m end

local function play(board, at, mark)
  return map(CELLS, function(j) if j == at then return mark else return board[j + 1] end end)
end

local function winner(board)
  local line = find(LINES, function(l)
    local a, b, c = board[l[1] + 1], board[l[2] + 1], board[l[3] + 1]
    return a ~= 0 and a == b and b == c
  end)
  if line == nil then return 0 end
  return board[line[1] + 1]
end

local function free_cells(board)
  return filter(CELLS, function(i) return board[i + 1] == 0 end)
end

local function minimax(board, mark, depth)
  local w = winner(board)
  if w == 1 then return 10 - depth end
  if w == 2 then return depth - 10 end
  local moves = free_cells(board)
  if #moves == 0 then return 0 end
  local scores = map(moves, function(m) return minimax(play(board, m, mark), 3 - mark, depth + 1) end)
  if mark == 1 then return lmax(scores) else return lmin(scores) end
end

local empty = map(CELLS, function(i) return 0 end)
local scores = map(CELLS, function(m) return minimax(play(empty, m, 1), 2, 1) end)
print("first moves: " .. table.concat(map(scores, function(s) return tostring(s) end), " "))
local best = lmax(scores)
print("best first moves: " .. table.concat(filter(CELLS, function(m) return scores[m + 1] == best end), ", "))
local for_o = map(CELLS, function(m) return minimax(play(empty, m, 2), 1, 1) end)
print("first moves for O: " .. table.concat(map(for_o, function(s) return tostring(s) end), " "))
local centre = play(empty, 4, 1)
local replies = map(free_cells(centre), function(m) return minimax(play(centre, m, 2), 1, 2) end)
print("replies to the centre: " .. table.concat(map(replies, function(s) return tostring(s) end), " "))
