-- Random games of chess without the fine print (no castling, no en passant,
-- no check rule: a game ends when a king is taken or after 120 plies). Each
-- ply lists every move of the side to play and picks one.

local function Step(dr, dc) return {dr = dr, dc = dc} end

local KNIGHT = {Step(1, 2), Step(2, 1), Step(2, -1), Step(1, -2),
  Step(-1, -2), Step(-2, -1), Step(-2, 1), Step(-1, 2)}
local DIAG = {Step(1, 1), Step(1, -1), Step(-1, -1), Step(-1, 1)}
local LINE = {Step(1, 0), Step(0, 1), Step(-1, 0), Step(0, -1)}
local ROYAL = {}
for _, s in ipairs(LINE) do ROYAL[#ROYAL + 1] = s end
for _, s in ipairs(DIAG) do ROYAL[#ROYAL + 1] = s end
-- Pawn 1, knight 2, bishop 3, rook 4, queen 5, king 6; black negative.
local BACK = {4, 2, 3, 5, 6, 3, 2, 4}
local VALUE = {1, 3, 3, 5, 9, 0}

local function next_rand(s) return (s * 48271) % 2147483647 end

-- Squares 0..63 stored at board[sq + 1].
local function start_board()
  local b = {}
  for sq = 0, 63 do
    local r = math.floor(sq / 8)
    local c = sq % 8
    local pc = 0
    if r == 0 then pc = BACK[c + 1] elseif r == 1 then pc = 1
    elseif r == 6 then pc = -1 elseif r == 7 then pc = -BACK[c + 1] end
    b[sq + 1] = pc
  end
  return b
end

local function on_board(r, c) return r >= 0 and r < 8 and c >= 0 and c < 8 end

local function steps_from(board, side, sq, steps, slide, moves)
  local r0 = math.floor(sq / 8)
  local c0 = sq % 8
  for k = 1, #steps do
    local s = steps[k]
    local r = r0 + s.dr
    local c = c0 + s.dc
    while on_board(r, c) do
      local t = board[r * 8 + c + 1] * side
      if t <= 0 then moves[#moves + 1] = sq * 64 + r * 8 + c end
      if t ~= 0 or not slide then break end
      r = r + s.dr
      c = c + s.dc
    end
  end
end

local function pawn_moves(board, side, sq, moves)
  local r = math.floor(sq / 8)
  local c = sq % 8
  local r1 = r + side
  if r1 < 0 or r1 > 7 then return end
  if board[r1 * 8 + c + 1] == 0 then
    moves[#moves + 1] = sq * 64 + r1 * 8 + c
    local home = 6
    if side == 1 then home = 1 end
    if r == home then
      local r2 = r1 + side
      if board[r2 * 8 + c + 1] == 0 then moves[#moves + 1] = sq * 64 + r2 * 8 + c end
    end
  end
  if c > 0 and board[r1 * 8 + c] * side < 0 then moves[#moves + 1] = sq * 64 + r1 * 8 + c - 1 end
  if c < 7 and board[r1 * 8 + c + 2] * side < 0 then moves[#moves + 1] = sq * 64 + r1 * 8 + c + 1 end
end

local function all_moves(board, side)
  local moves = {}
  for sq = 0, 63 do
    local pc = board[sq + 1] * side
    if pc == 1 then pawn_moves(board, side, sq, moves)
    elseif pc == 2 then steps_from(board, side, sq, KNIGHT, false, moves)
    elseif pc == 3 then steps_from(board, side, sq, DIAG, true, moves)
    elseif pc == 4 then steps_from(board, side, sq, LINE, true, moves)
    elseif pc == 5 then steps_from(board, side, sq, ROYAL, true, moves)
    elseif pc == 6 then steps_from(board, side, sq, ROYAL, false, moves)
    end
  end
  return moves
end

local function material(board)
  local total = 0
  for sq = 1, 64 do
    local pc = board[sq]
    if pc > 0 then total = total + VALUE[pc] end
    if pc < 0 then total = total - VALUE[-pc] end
  end
  return total
end

local seed = 4242
local wins = {0, 0, 0}
local listed, taken, queened = 0, 0, 0
local games = 0
while games < 3200 do
  local board = start_board()
  local side = 1
  local ply = 0
  local winner = 0
  while ply < 120 and winner == 0 do
    local moves = all_moves(board, side)
    listed = listed + #moves
    if #moves == 0 then
      winner = -side
    else
      seed = next_rand(seed)
      local m = moves[seed % #moves + 1]
      local from = math.floor(m / 64)
      local to = m % 64
      local pc = board[from + 1]
      local hit = board[to + 1]
      if hit ~= 0 then taken = taken + 1 end
      if math.abs(pc) == 1 and (math.floor(to / 8) == 0 or math.floor(to / 8) == 7) then
        pc = 5 * side
        queened = queened + 1
      end
      board[to + 1] = pc
      board[from + 1] = 0
      if math.abs(hit) == 6 then winner = side end
      side = -side
      ply = ply + 1
    end
  end
  wins[winner + 2] = wins[winner + 2] + 1
  if games % 200 == 0 then
    print(string.format("game %d: %d plies, winner %d, material %d", games, ply, winner, material(board)))
  end
  games = games + 1
end
print(string.format("%d games: white %d, black %d, unfinished %d", games, wins[3], wins[1], wins[2]))
print(string.format("%d moves listed, %d captures, %d queens made", listed, taken, queened))
