-- Knight's tours on a five by five board: from each of a few first
-- squares a backtracking search steps the knight onto every free square
-- it can reach, marks it with the step's number, goes deeper, and
-- clears the mark again, counting the tours found and the squares tried.
local N = 5
local function fmt(x) return string.format("%d", x) end
local DX = {1, 2, 2, 1, -1, -2, -2, -1}
local DY = {2, 1, -1, -2, -2, -1, 1, 2}

local function free(board, x, y)
  return x >= 0 and x < N and y >= 0 and y < N and board[y * N + x] == 0
end

-- Tours and squares tried below the knight at (x, y) on its step-th square.
local function tour(board, x, y, step, counts)
  counts[2] = counts[2] + 1
  if step == N * N then
    counts[1] = counts[1] + 1
    return
  end
  for d = 1, 8 do
    local nx, ny = x + DX[d], y + DY[d]
    if free(board, nx, ny) then
      board[ny * N + nx] = step + 1
      tour(board, nx, ny, step + 1, counts)
      board[ny * N + nx] = 0
    end
  end
end

local starts = {{0, 0}, {2, 2}, {0, 2}}
local all = 0
for _, s in ipairs(starts) do
  local board = {}
  for i = 0, N * N - 1 do board[i] = 0 end
  board[s[2] * N + s[1]] = 1
  local counts = {0, 0}
  tour(board, s[1], s[2], 1, counts)
  print("start " .. fmt(s[1]) .. "," .. fmt(s[2]) .. ": " .. fmt(counts[1]) .. " tours, " .. fmt(counts[2]) .. " squares tried")
  all = all + counts[1]
end
print("tours " .. fmt(all))
