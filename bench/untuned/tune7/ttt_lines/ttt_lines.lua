-- Tic-tac-toe solved by full minimax on a table of nine numbers, the
-- winner found by walking a table of the eight lines; same output as
-- main.tovu.
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}

local function winner(b)
  for _, line in ipairs(LINES) do
    local a = b[line[1] + 1]
    if a ~= 0 and a == b[line[2] + 1] and a == b[line[3] + 1] then return a end
  end
  return 0
end

local function minimax(b, turn, depth)
  local w = winner(b)
  if w == 1 then return 10 - depth, 1 end
  if w == 2 then return depth - 10, 1 end
  local best = turn == 1 and -100 or 100
  local seen = 1
  local moved = false
  for i = 1, 9 do
    if b[i] == 0 then
      moved = true
      b[i] = turn
      local v, s = minimax(b, 3 - turn, depth + 1)
      b[i] = 0
      seen = seen + s
      if turn == 1 then
        if v > best then best = v end
      else
        if v < best then best = v end
      end
    end
  end
  if moved then return best, seen else return 0, seen end
end

local empty = {0, 0, 0, 0, 0, 0, 0, 0, 0}
local total = 0
local value_sum = 0
for first = 0, 8 do
  local b = {0, 0, 0, 0, 0, 0, 0, 0, 0}
  b[first + 1] = 1
  local best, reply, seen = 100, -1, 0
  for i = 0, 8 do
    if b[i + 1] == 0 then
      b[i + 1] = 2
      local v, s = minimax(b, 1, 2)
      b[i + 1] = 0
      seen = seen + s
      if v < best then best = v; reply = i end
    end
  end
  print("x at " .. first .. ": value " .. best .. " best reply " .. reply .. " positions " .. seen)
  total = total + seen
  value_sum = value_sum + best
end
local v, s = minimax(empty, 1, 0)
print("empty board: value " .. v .. " positions " .. s)
print("positions " .. (total + s) .. " values " .. value_sum)
