-- Connect three on a board five columns wide and five rows high: from
-- openings dealt by a small random generator, a plain minimax scores
-- every position to the end, the move dropped into the board, the
-- position scored by a recursive call, the move taken back.
local W, H = 5, 5
local function fmt(x) return string.format("%d", x) end

local function next_seed(s) return (s * 48271) % 2147483647 end

local function cell(b, c, r) return b[r * W + c] end

-- Did the piece just dropped at (c, r) make three in a line?
local function won(b, c, r, p)
  local row = false
  for s = c - 2, c do
    if s >= 0 and s + 2 < W then
      row = row or (cell(b, s, r) == p and cell(b, s + 1, r) == p and cell(b, s + 2, r) == p)
    end
  end
  local down = r >= 2 and cell(b, c, r - 1) == p and cell(b, c, r - 2) == p
  local diag = false
  for k = -2, 0 do
    local c0, r0 = c + k, r + k
    if c0 >= 0 and r0 >= 0 and c0 + 2 < W and r0 + 2 < H then
      diag = diag or (cell(b, c0, r0) == p and cell(b, c0 + 1, r0 + 1) == p and cell(b, c0 + 2, r0 + 2) == p)
    end
    local c1, r1 = c - k, r + k
    if c1 < W and r1 >= 0 and c1 - 2 >= 0 and r1 + 2 < H then
      diag = diag or (cell(b, c1, r1) == p and cell(b, c1 - 1, r1 + 1) == p and cell(b, c1 - 2, r1 + 2) == p)
    end
  end
  return row or down or diag
end

-- Score for player p to move: 1 a win, 0 a draw, -1 a loss.
local function score(b, heights, p, left)
  if left == 0 then return 0 end
  local best = -2
  for c = 0, W - 1 do
    local r = heights[c + 1]
    if r < H then
      local at = r * W + c
      b[at] = p
      heights[c + 1] = r + 1
      local s
      if won(b, c, r, p) then s = 1 else s = -score(b, heights, 3 - p, left - 1) end
      heights[c + 1] = r
      b[at] = 0
      if s > best then best = s end
      if best == 1 then return 1 end
    end
  end
  return best
end

local seed = 12345
local totals = {0, 0, 0}
local games = 14
for g = 1, games do
  local b = {}
  for i = 0, W * H - 1 do b[i] = 0 end
  local heights = {}
  for c = 1, W do heights[c] = 0 end
  local p, left, over = 1, W * H, false
  for m = 1, 2 do
    seed = next_seed(seed)
    local c = seed % W
    while heights[c + 1] >= H do c = (c + 1) % W end
    local r = heights[c + 1]
    b[r * W + c] = p
    heights[c + 1] = r + 1
    left = left - 1
    if won(b, c, r, p) then over = true end
    p = 3 - p
  end
  local s = over and -1 or score(b, heights, p, left)
  totals[s + 2] = totals[s + 2] + 1
  print("game " .. fmt(g) .. ": score " .. fmt(s) .. " for player " .. fmt(p))
end
print("losses " .. fmt(totals[1]) .. ", draws " .. fmt(totals[2]) .. ", wins " .. fmt(totals[3]))
