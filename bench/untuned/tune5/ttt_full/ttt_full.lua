-- Noughts and crosses solved by a full minimax from boards a few moves in.
-- The board is a table of nine numbers (0 empty, 1 or 2 a mark); a move is
-- made in place, the rest searched by the call and the move taken back. The score of a board is +1 when x can force a win,
-- -1 when o can, 0 for a draw; the positions looked at and the games' ends
-- are counted.
local function fmt(x) return string.format("%d", x) end

local function wins(b, p)
  return (b[1] == p and b[2] == p and b[3] == p) or (b[4] == p and b[5] == p and b[6] == p) or
    (b[7] == p and b[8] == p and b[9] == p) or (b[1] == p and b[4] == p and b[7] == p) or
    (b[2] == p and b[5] == p and b[8] == p) or (b[3] == p and b[6] == p and b[9] == p) or
    (b[1] == p and b[5] == p and b[9] == p) or (b[3] == p and b[5] == p and b[7] == p)
end

local function full(b)
  for i = 1, 9 do
    if b[i] == 0 then return false end
  end
  return true
end

-- The minimax value for p to move (1 is x, who maximises).
local function score(b, p)
  if wins(b, 1) then return 1 end
  if wins(b, 2) then return -1 end
  if full(b) then return 0 end
  local best = p == 1 and -2 or 2
  for i = 0, 8 do
    if b[i + 1] == 0 then
      b[i + 1] = p
      local s = score(b, 3 - p)
      b[i + 1] = 0
      if p == 1 then
        if s > best then best = s end
      else
        if s < best then best = s end
      end
    end
  end
  return best
end

-- Positions reached from b with p to move, b itself counted.
local function positions(b, p)
  if wins(b, 1) or wins(b, 2) or full(b) then return 1 end
  local n = 1
  for i = 0, 8 do
    if b[i + 1] == 0 then
      b[i + 1] = p
      n = n + positions(b, 3 - p)
      b[i + 1] = 0
    end
  end
  return n
end

-- Finished games from b: {x wins, o wins, draws}.
local function ends(b, p)
  if wins(b, 1) then return {1, 0, 0} end
  if wins(b, 2) then return {0, 1, 0} end
  if full(b) then return {0, 0, 1} end
  local x, o, d = 0, 0, 0
  for i = 0, 8 do
    if b[i + 1] == 0 then
      b[i + 1] = p
      local r = ends(b, 3 - p)
      b[i + 1] = 0
      x = x + r[1]; o = o + r[2]; d = d + r[3]
    end
  end
  return {x, o, d}
end

local function next_seed(s) return (s * 16807) % 2147483647 end

local function show(b)
  local out = ""
  for i = 1, 9 do
    local c = b[i]
    out = out .. (c == 1 and "x" or (c == 2 and "o" or "."))
  end
  return out
end

local seed = 4242
local total_positions = 0
local totals = {0, 0, 0}
local value_sum = 0
for round = 0, 7 do
  -- Up to two marks placed at random on empty squares, x first.
  local marks = round % 3
  local b = {0, 0, 0, 0, 0, 0, 0, 0, 0}
  local placed = 0
  while placed < marks do
    seed = next_seed(seed)
    local at = seed % 9
    if b[at + 1] == 0 then
      b[at + 1] = placed + 1
      placed = placed + 1
    end
  end
  local p = 1 + marks % 2
  local v = score(b, p)
  local n = positions(b, p)
  local e = ends(b, p)
  total_positions = total_positions + n
  totals = {totals[1] + e[1], totals[2] + e[2], totals[3] + e[3]}
  value_sum = value_sum + v
  print("board " .. show(b) .. " to move " .. fmt(p) .. " value " .. fmt(v) .. " positions " .. fmt(n) ..
    " x " .. fmt(e[1]) .. " o " .. fmt(e[2]) .. " draws " .. fmt(e[3]))
end
print("positions " .. fmt(total_positions) .. " x wins " .. fmt(totals[1]) .. " o wins " .. fmt(totals[2]) ..
  " draws " .. fmt(totals[3]) .. " values " .. fmt(value_sum))
