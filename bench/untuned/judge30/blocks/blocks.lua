-- Falling blocks: a bot plays games of the seven-piece block puzzle. For
-- each piece it tries every turn and column, drops it, and keeps the board
-- it likes best; every few pieces a row of rubble rises from the bottom.

local W, H = 10, 20
local MOD = 1000000007
local POINTS = {[0] = 0, 100, 300, 500, 800}
local SHAPES = {
  {"I", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
  {"O", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
  {"T", {{0, 0}, {1, 0}, {2, 0}, {1, 1}}},
  {"S", {{1, 0}, {2, 0}, {0, 1}, {1, 1}}},
  {"Z", {{0, 0}, {1, 0}, {1, 1}, {2, 1}}},
  {"J", {{0, 0}, {0, 1}, {1, 1}, {2, 1}}},
  {"L", {{2, 0}, {0, 1}, {1, 1}, {2, 1}}},
}

local seed = 777
local function rnd(n)
  seed = (seed * 48271) % 2147483647
  return seed % n
end

local function rotate(cells)
  local turned = {}
  local mx, my = math.huge, math.huge
  for i, c in ipairs(cells) do
    turned[i] = {-c[2], c[1]}
    if turned[i][1] < mx then mx = turned[i][1] end
    if turned[i][2] < my then my = turned[i][2] end
  end
  for _, c in ipairs(turned) do
    c[1] = c[1] - mx
    c[2] = c[2] - my
  end
  return turned
end

local PIECES = {}
for k, s in ipairs(SHAPES) do
  local turns = {s[2]}
  for r = 2, 4 do turns[r] = rotate(turns[r - 1]) end
  PIECES[k] = turns
end

local function empty_board()
  local b = {}
  for i = 1, W * H do b[i] = 0 end
  return b
end

local function copy_board(b)
  local c = {}
  for i = 1, W * H do c[i] = b[i] end
  return c
end

local function fits(board, cells, x, y)
  for i = 1, 4 do
    local cx = x + cells[i][1]
    local cy = y + cells[i][2]
    if cx >= W or cy >= H then return false end
    if board[cy * W + cx + 1] ~= 0 then return false end
  end
  return true
end

local function place(board, cells, x, y, id)
  for i = 1, 4 do
    board[(y + cells[i][2]) * W + x + cells[i][1] + 1] = id
  end
end

local function row_full(b, row)
  local base = row * W
  for col = 1, W do
    if b[base + col] == 0 then return false end
  end
  return true
end

local function top_of(b, col)
  for row = 0, H - 1 do
    if b[row * W + col + 1] ~= 0 then return row end
  end
  return H
end

local function evaluate(b)
  local lines = 0
  for row = 0, H - 1 do
    if row_full(b, row) then lines = lines + 1 end
  end
  local total, holes, bump, prev = 0, 0, 0, -1
  for col = 0, W - 1 do
    local top = top_of(b, col)
    total = total + H - top
    for r = top + 1, H - 1 do
      if b[r * W + col + 1] == 0 then holes = holes + 1 end
    end
    if prev >= 0 then bump = bump + math.abs(H - top - prev) end
    prev = H - top
  end
  return lines * 76 - total * 51 - holes * 36 - bump * 18
end

local function drop_row(board, cells, x)
  local y = 0
  while fits(board, cells, x, y + 1) do y = y + 1 end
  return y
end

-- The best turn, column and row for a piece, or nil when none fits.
local function choose(board, turns)
  local best, best_score = nil, 0
  for r = 1, 4 do
    local cells = turns[r]
    for x = 0, W - 1 do
      if fits(board, cells, x, 0) then
        local y = drop_row(board, cells, x)
        local trial = copy_board(board)
        place(trial, cells, x, y, 1)
        local s = evaluate(trial)
        if best == nil or s > best_score then
          best = {r, x, y}
          best_score = s
        end
      end
    end
  end
  return best
end

-- Takes the full rows out; gives the new board and the rows cleared.
local function clear_rows(board)
  local kept = {}
  local cleared = 0
  for row = 0, H - 1 do
    if row_full(board, row) then
      cleared = cleared + 1
    else
      for col = 1, W do kept[#kept + 1] = board[row * W + col] end
    end
  end
  if cleared == 0 then return board, 0 end
  local out = {}
  for i = 1, cleared * W do out[i] = 0 end
  for _, v in ipairs(kept) do out[#out + 1] = v end
  return out, cleared
end

-- Pushes a row of rubble with one gap in from the bottom.
local function add_rubble(board, gap)
  local ok = true
  for col = 1, W do
    if board[col] ~= 0 then ok = false end
  end
  local out = {}
  for i = 1, W * (H - 1) do out[i] = board[i + W] end
  for col = 0, W - 1 do out[#out + 1] = (col == gap) and 0 or 8 end
  return out, ok
end

local function shuffled_bag()
  local bag = {0, 1, 2, 3, 4, 5, 6}
  for i = 6, 1, -1 do
    local j = rnd(i + 1)
    bag[i + 1], bag[j + 1] = bag[j + 1], bag[i + 1]
  end
  return bag
end

local function board_sum(board)
  local sum = 0
  for i = 1, #board do sum = (sum * 7 + board[i]) % MOD end
  return sum
end

local function highest(board)
  local peak = 0
  for col = 0, W - 1 do
    local h = H - top_of(board, col)
    if h > peak then peak = h end
  end
  return peak
end

local function play(number, limit, every)
  local board = empty_board()
  local g = {pieces = 0, lines = 0, score = 0, fours = 0, rubble = 0, peak = 0}
  local bag = shuffled_bag()
  local in_bag = 0
  local alive = true
  local counts = {0, 0, 0, 0, 0, 0, 0}
  while alive and g.pieces < limit do
    if in_bag == 7 then
      bag = shuffled_bag()
      in_bag = 0
    end
    local kind = bag[in_bag + 1]
    in_bag = in_bag + 1
    local turns = PIECES[kind + 1]
    local pick = choose(board, turns)
    if pick == nil then
      alive = false
    else
      place(board, turns[pick[1]], pick[2], pick[3], kind + 1)
      counts[kind + 1] = counts[kind + 1] + 1
      local n
      board, n = clear_rows(board)
      g.pieces = g.pieces + 1
      g.lines = g.lines + n
      g.score = g.score + POINTS[n]
      if n == 4 then g.fours = g.fours + 1 end
      local h = highest(board)
      if h > g.peak then g.peak = h end
      if g.pieces % every == 0 then
        board, alive = add_rubble(board, rnd(W))
        g.rubble = g.rubble + 1
      end
    end
  end
  print(string.format("game %d pieces=%d lines=%d score=%d fours=%d rubble=%d peak=%d height=%d board=%d mix=%s",
    number, g.pieces, g.lines, g.score, g.fours, g.rubble, g.peak, highest(board), board_sum(board),
    table.concat(counts, "/")))
  return g
end

local pieces, lines, score = 0, 0, 0
for n = 1, 30 do
  local g = play(n, 500, 6 + n % 5)
  pieces = pieces + g.pieces
  lines = lines + g.lines
  score = score + g.score
end
print(string.format("all games pieces=%d lines=%d score=%d seed=%d", pieces, lines, score, seed))
