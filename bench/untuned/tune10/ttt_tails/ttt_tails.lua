-- Tic-tac-toe by full minimax; the twin of main.tovu.
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}

local function won(b, p)
  return b[1] == p and b[2] == p and b[3] == p or b[4] == p and b[5] == p and b[6] == p or
    b[7] == p and b[8] == p and b[9] == p or b[1] == p and b[4] == p and b[7] == p or
    b[2] == p and b[5] == p and b[8] == p or b[3] == p and b[6] == p and b[9] == p or
    b[1] == p and b[5] == p and b[9] == p or b[3] == p and b[5] == p and b[7] == p
end

local function line_through(b, cell, p)
  for _, l in ipairs(LINES) do
    if (l[1] == cell or l[2] == cell or l[3] == cell) and b[l[1] + 1] == p and b[l[2] + 1] == p and b[l[3] + 1] == p then
      return l
    end
  end
  return nil
end

local function score(b, player, last)
  if last >= 0 then
    if line_through(b, last, 3 - player) ~= nil then
      if player == 2 then return 1 else return -1 end
    end
  end
  local free = {}
  for i = 0, 8 do if b[i + 1] == 0 then free[#free + 1] = i end end
  if #free == 0 then return 0 end
  local best = player == 1 and -2 or 2
  for _, c in ipairs(free) do
    b[c + 1] = player
    local s = score(b, 3 - player, c)
    b[c + 1] = 0
    if player == 1 then if s > best then best = s end else if s < best then best = s end end
  end
  return best
end

local total = 0
for round = 0, 5 do
  local first = round % 2 + 1
  for c = 0, 8 do
    local b = {0, 0, 0, 0, 0, 0, 0, 0, 0}
    b[c + 1] = first
    local s = score(b, 3 - first, c)
    total = total + s
    if round < 2 then print("player " .. first .. " at " .. c .. ": " .. s) end
  end
end
local wins = 0
local b = {1, 1, 1, 2, 2, 0, 0, 0, 0}
for k = 0, 199999 do
  if won(b, 1) then wins = wins + 1 end
  if won(b, 2) then wins = wins + 100 end
  b[9] = k % 3
  b[6] = k % 2 * 2
end
print("total " .. total .. ", wins " .. wins)
