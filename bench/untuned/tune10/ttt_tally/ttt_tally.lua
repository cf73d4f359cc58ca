-- Tic-tac-toe by full minimax on a list of nine numbers (same output as main.tovu).
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}

local function winner(b)
  for _, line in ipairs(LINES) do
    local first, second, third = b[line[1] + 1], b[line[2] + 1], b[line[3] + 1]
    if first ~= 0 and first == second and second == third then return first end
  end
  return 0
end

local function is_full(b)
  for _, cell in ipairs(b) do
    if cell == 0 then return false end
  end
  return true
end

local function tally(x, o, d, n) return {x_wins = x, o_wins = o, draws = d, positions = n} end

local function play_out(b, p, t)
  local w = winner(b)
  if w == 1 then return tally(t.x_wins + 1, t.o_wins, t.draws, t.positions + 1) end
  if w == 2 then return tally(t.x_wins, t.o_wins + 1, t.draws, t.positions + 1) end
  if is_full(b) then return tally(t.x_wins, t.o_wins, t.draws + 1, t.positions + 1) end
  t = tally(t.x_wins, t.o_wins, t.draws, t.positions + 1)
  for i = 1, 9 do
    if b[i] == 0 then
      b[i] = p
      t = play_out(b, 3 - p, t)
      b[i] = 0
    end
  end
  return t
end

local function minimax(b, p, depth)
  local w = winner(b)
  if w == 1 then return 10 - depth end
  if w == 2 then return depth - 10 end
  if is_full(b) then return 0 end
  local best = (p == 1) and -100 or 100
  for i = 1, 9 do
    if b[i] == 0 then
      b[i] = p
      local s = minimax(b, 3 - p, depth + 1)
      b[i] = 0
      if p == 1 then best = math.max(best, s) else best = math.min(best, s) end
    end
  end
  return best
end

local function mark(p) if p == 1 then return "X" else return "O" end end

for _, first in ipairs({1, 2}) do
  local sum = 0
  for m = 0, 8 do
    local b = {0, 0, 0, 0, 0, 0, 0, 0, 0}
    b[m + 1] = first
    local s = minimax(b, 3 - first, 1)
    print(mark(first) .. " opens at " .. m .. ": score " .. s)
    sum = sum + s
  end
  print("sum of opening scores " .. sum)
  local t = play_out({0, 0, 0, 0, 0, 0, 0, 0, 0}, first, tally(0, 0, 0, 0))
  print("games: X wins " .. t.x_wins .. ", O wins " .. t.o_wins .. ", draws " .. t.draws)
  print("positions " .. t.positions .. ", games " .. (t.x_wins + t.o_wins + t.draws))
end
