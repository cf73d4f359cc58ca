-- Tic-tac-toe on a board written as a text, scores memoised (same output as main.tovu).
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}
local store = {}

local function put(b, i, c)
  return string.sub(b, 1, i) .. c .. string.sub(b, i + 2, i + 10)
end

local function at(b, i) return string.sub(b, i + 1, i + 1) end

local function winner(b)
  for _, l in ipairs(LINES) do
    local c = at(b, l[1])
    if c ~= "." and c == at(b, l[2]) and c == at(b, l[3]) then return c end
  end
  return "."
end

local function next_player(p)
  if p == "X" then return "O" else return "X" end
end

local function count_games(b, p)
  local w = winner(b)
  if w == "X" then return {1, 0, 0} end
  if w == "O" then return {0, 1, 0} end
  if not string.find(b, ".", 1, true) then return {0, 0, 1} end
  local acc = {0, 0, 0}
  for i = 0, 8 do
    if at(b, i) == "." then
      local t = count_games(put(b, i, p), next_player(p))
      acc = {acc[1] + t[1], acc[2] + t[2], acc[3] + t[3]}
    end
  end
  return acc
end

local function score(b, p)
  local key = "ttt:" .. b
  if store[key] ~= nil then return store[key] end
  local w = winner(b)
  local s
  if w == "X" then
    s = 1
  elseif w == "O" then
    s = -1
  elseif not string.find(b, ".", 1, true) then
    s = 0
  else
    local best = (p == "X") and -2 or 2
    for i = 0, 8 do
      if at(b, i) == "." then
        local v = score(put(b, i, p), next_player(p))
        if p == "X" and v > best then best = v end
        if p == "O" and v < best then best = v end
      end
    end
    s = best
  end
  store[key] = s
  store["ttt:positions"] = (store["ttt:positions"] or 0) + 1
  return s
end

local empty = string.rep(".", 9)
local t = count_games(empty, "X")
print("games " .. (t[1] + t[2] + t[3]) .. " X " .. t[1] .. " O " .. t[2] .. " draws " .. t[3])
for i = 0, 8 do
  local b = put(empty, i, "X")
  local g = count_games(b, "O")
  print(b .. " score " .. score(b, "O") .. " games " .. (g[1] + g[2] + g[3]) .. " X " .. g[1] .. " O " .. g[2])
end
print("positions scored " .. (store["ttt:positions"] or 0) .. ", empty board " .. score(empty, "X"))
