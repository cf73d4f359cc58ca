-- Tic-tac-toe with the position as a record (same output as main.tovu).
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}
local CROSS, NOUGHT = "Cross", "Nought"

local function mark(side) if side == CROSS then return 1 else return 2 end end
local function flip(side) if side == CROSS then return NOUGHT else return CROSS end end

local function line_owner(cells, l)
  local a = cells[l[1] + 1]
  if a ~= 0 and a == cells[l[2] + 1] and a == cells[l[3] + 1] then return a else return 0 end
end

local function won_by(cells)
  for _, l in ipairs(LINES) do
    if line_owner(cells, l) ~= 0 then return cells[l[1] + 1] end
  end
  return 0
end

local function play(pos, i)
  local c = {}
  for k = 1, 9 do c[k] = pos.cells[k] end
  c[i + 1] = mark(pos.turn)
  return {cells = c, turn = flip(pos.turn), filled = pos.filled + 1}
end

local function free_cells(pos)
  local r = {}
  for i = 0, 8 do
    if pos.cells[i + 1] == 0 then r[#r + 1] = i end
  end
  return r
end

local function Tally(x, o, d) return {x = x, o = o, draws = d} end
local function add(a, b) return Tally(a.x + b.x, a.o + b.o, a.draws + b.draws) end

local function tally(pos)
  local w = won_by(pos.cells)
  if w == 1 then return Tally(1, 0, 0) end
  if w == 2 then return Tally(0, 1, 0) end
  if pos.filled == 9 then return Tally(0, 0, 1) end
  local children = {}
  for _, i in ipairs(free_cells(pos)) do children[#children + 1] = tally(play(pos, i)) end
  local sum = Tally(0, 0, 0)
  for k = 1, #children do sum = add(sum, children[k]) end
  return sum
end

local function search(pos, alpha, beta)
  local w = won_by(pos.cells)
  if w == 1 then return 10 - pos.filled end
  if w == 2 then return pos.filled - 10 end
  if pos.filled == 9 then return 0 end
  local moves = free_cells(pos)
  local maximizing = pos.turn == CROSS
  local best = maximizing and -100 or 100
  local k = 1
  while k <= #moves do
    local s = search(play(pos, moves[k]), alpha, beta)
    if maximizing then
      if s > best then best = s end
      if best > alpha then alpha = best end
    else
      if s < best then best = s end
      if best < beta then beta = best end
    end
    if alpha >= beta then k = #moves + 1 else k = k + 1 end
  end
  return best
end

local cells = {}
for i = 1, 9 do cells[i] = 0 end
local empty = {cells = cells, turn = CROSS, filled = 0}
local t = tally(empty)
print("games " .. (t.x + t.o + t.draws) .. ": X wins " .. t.x .. ", O wins " .. t.o .. ", draws " .. t.draws)
for i = 0, 8 do
  local after = play(empty, i)
  local sub = tally(after)
  print("X at " .. i .. ": score " .. search(after, -100, 100) .. ", games " .. (sub.x + sub.o + sub.draws) .. " (X " .. sub.x .. ", O " .. sub.o .. ")")
end
