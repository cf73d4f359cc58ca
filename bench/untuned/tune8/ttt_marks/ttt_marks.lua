-- Tic-tac-toe by plain minimax over a board of nine marks (same output as main.tovu).
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}
local store = {}

local function winner(b)
  for _, line in ipairs(LINES) do
    local a = b[line[1] + 1]
    if a ~= " " and a == b[line[2] + 1] and a == b[line[3] + 1] then return a end
  end
  return " "
end

local function full(b)
  for _, c in ipairs(b) do
    if c == " " then return false end
  end
  return true
end

local function other(p)
  if p == "X" then return "O" else return "X" end
end

local function set(b, i, v)
  local c = {}
  for k = 1, #b do c[k] = b[k] end
  c[i + 1] = v
  return c
end

local function minimax(b, p)
  store.nodes = (store.nodes or 0) + 1
  local w = winner(b)
  if w == "X" then return 1 end
  if w == "O" then return -1 end
  if full(b) then return 0 end
  local best = (p == "X") and -2 or 2
  for i = 0, 8 do
    if b[i + 1] == " " then
      local s = minimax(set(b, i, p), other(p))
      if p == "X" then
        if s > best then best = s end
      else
        if s < best then best = s end
      end
    end
  end
  return best
end

local function show(b)
  local rows = {}
  for r = 0, 2 do
    rows[#rows + 1] = b[r * 3 + 1] .. "|" .. b[r * 3 + 2] .. "|" .. b[r * 3 + 3]
  end
  return table.concat(rows, " / ")
end

local empty = {}
for i = 1, 9 do empty[i] = " " end
for round = 0, 2 do
  store.nodes = 0
  for i = 0, 8 do
    local s = minimax(set(empty, i, "X"), "O")
    print("round " .. round .. " move " .. i .. " score " .. s)
  end
  print("round " .. round .. " positions " .. store.nodes)
end
local b = set(set(set(empty, 4, "X"), 0, "O"), 8, "X")
print(show(b) .. " -> O to play scores " .. minimax(b, "O"))
