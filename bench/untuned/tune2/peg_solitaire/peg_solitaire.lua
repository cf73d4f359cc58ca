-- Triangle peg solitaire on fifteen holes, every game played out.
local function fmt(x) return string.format("%d", x) end

local function jumps()
  local rows = {{0, 1, 3}, {0, 2, 5}, {1, 3, 6}, {1, 4, 8}, {2, 4, 7}, {2, 5, 9},
                {3, 6, 10}, {3, 7, 12}, {4, 7, 11}, {4, 8, 13}, {5, 8, 12}, {5, 9, 14},
                {3, 4, 5}, {6, 7, 8}, {7, 8, 9}, {10, 11, 12}, {11, 12, 13}, {12, 13, 14}}
  local out = {}
  for _, r in ipairs(rows) do
    out[#out + 1] = {from = r[1], over = r[2], to = r[3]}
    out[#out + 1] = {from = r[3], over = r[2], to = r[1]}
  end
  return out
end

local function start_board(hole)
  local b = {}
  for i = 0, 14 do b[i] = (i == hole) and 0 or 1 end
  return b
end

local function play(board, moves, pegs, tally)
  local moved = false
  for k = 1, #moves do
    local m = moves[k]
    if board[m.from] == 1 and board[m.over] == 1 and board[m.to] == 0 then
      board[m.from], board[m.over], board[m.to] = 0, 0, 1
      tally = play(board, moves, pegs - 1, tally)
      board[m.from], board[m.over], board[m.to] = 1, 1, 0
      moved = true
    end
  end
  if moved then return tally end
  local won = (pegs == 1) and 1 or 0
  return {tally[1] + won, tally[2] + 1, tally[3] + pegs}
end

local moves = jumps()
local all = 0
for _, hole in ipairs({0, 4, 1}) do
  local t = play(start_board(hole), moves, 14, {0, 0, 0})
  print("hole " .. fmt(hole) .. ": " .. fmt(t[1]) .. " wins of " .. fmt(t[2]) .. " games, pegs left " .. fmt(t[3]))
  all = all + t[2]
end
print("games " .. fmt(all))
