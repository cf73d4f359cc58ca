-- Tic-tac-toe by full minimax on a list of nine numbers (same output as main.tovu).
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}

local LINES_AT = {}
for c = 0, 8 do
  local r = {}
  for _, l in ipairs(LINES) do
    if l[1] == c or l[2] == c or l[3] == c then r[#r + 1] = l end
  end
  LINES_AT[c] = r
end

local function owner_after(b, cell)
  local p = b[cell + 1]
  for _, line in ipairs(LINES_AT[cell]) do
    if b[line[1] + 1] == p and b[line[2] + 1] == p and b[line[3] + 1] == p then return p end
  end
  return 0
end

local function set(b, i, v)
  local c = {}
  for k = 1, #b do c[k] = b[k] end
  c[i + 1] = v
  return c
end

local function search(b, p, last, left, counts)
  local w = owner_after(b, last)
  if w ~= 0 then
    return {-1, set(counts, w - 1, counts[w] + 1)}
  end
  if left == 0 then
    return {0, set(counts, 2, counts[3] + 1)}
  end
  local best = -2
  for cell = 0, 8 do
    if b[cell + 1] == 0 then
      local nxt = set(b, cell, p)
      local r = search(nxt, 3 - p, cell, left - 1, counts)
      counts = r[2]
      local s = 0 - r[1]
      if s > best then best = s end
    end
  end
  return {best, counts}
end

local empty = {0, 0, 0, 0, 0, 0, 0, 0, 0}
for p = 1, 2 do
  local counts = {0, 0, 0}
  local line = ""
  for cell = 0, 8 do
    local r = search(set(empty, cell, p), 3 - p, cell, 8, counts)
    counts = r[2]
    line = line .. " " .. (0 - r[1])
  end
  print("player " .. p .. " opens:" .. line)
  print("  X wins " .. counts[1] .. ", O wins " .. counts[2] .. ", draws " .. counts[3])
end
local b = {1, 0, 0, 0, 2, 0, 0, 0, 0}
local r = search(b, 1, 4, 7, {0, 0, 0})
print("X corner, O centre, X to move: " .. r[1] .. " with " .. (r[2][1] + r[2][2] + r[2][3]) .. " games")
