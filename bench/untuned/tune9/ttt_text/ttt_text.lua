-- Tic-tac-toe on a board kept as a string of nine characters (same output as main.tovu).
local function cell(b, i) return string.sub(b, i + 1, i + 1) end

local function play(b, i, m)
  return string.sub(b, 1, i) .. m .. string.sub(b, i + 2, i + 1 + (8 - i))
end

local function line_of(b, i, j, k) return cell(b, i) .. cell(b, j) .. cell(b, k) end

local function has_won(b, m)
  local three = m .. m .. m
  if string.sub(b, 1, 3) == three or string.sub(b, 4, 6) == three or string.sub(b, 7, 9) == three then
    return true
  end
  if line_of(b, 0, 3, 6) == three or line_of(b, 1, 4, 7) == three or line_of(b, 2, 5, 8) == three then
    return true
  end
  return line_of(b, 0, 4, 8) == three or line_of(b, 2, 4, 6) == three
end

local function other(m)
  if m == "X" then return "O" else return "X" end
end

local function minimax(b, m, depth)
  if has_won(b, "X") then return 10 - depth end
  if has_won(b, "O") then return depth - 10 end
  if string.find(b, "-", 1, true) == nil then return 0 end
  local best = (m == "X") and -100 or 100
  for i = 0, 8 do
    if cell(b, i) == "-" then
      local s = minimax(play(b, i, m), other(m), depth + 1)
      if m == "X" and s > best then best = s end
      if m == "O" and s < best then best = s end
    end
  end
  return best
end

local function show(b)
  return string.sub(b, 1, 3) .. "/" .. string.sub(b, 4, 6) .. "/" .. string.sub(b, 7, 9)
end

local function opening_scores(first)
  local empty = string.rep("-", 9)
  local out = {}
  for i = 0, 8 do
    local b = play(empty, i, first)
    local s = minimax(b, other(first), 1)
    print(first .. " at " .. i .. " (" .. show(b) .. "): " .. s)
    out[#out + 1] = tostring(s)
  end
  return table.concat(out, " ")
end

print("X opens: " .. opening_scores("X"))
print("O opens: " .. opening_scores("O"))
local mid = "X-O-X----"
print(show(mid) .. " O to move: " .. minimax(mid, "O", 3))
