-- Tic-tac-toe by full minimax on a list of nine numbers (same output as main.tovu).
local LINES = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6}, {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}}

local store = {}
local function st_add(k, n) store[k] = (store[k] or 0) + n end

local function filter(xs, f)
  local r = {}
  for k = 1, #xs do if f(xs[k]) then r[#r + 1] = xs[k] end end
  return r
end

local function map(xs, f)
  local r = {}
  for k = 1, #xs do r[k] = f(xs[k]) end
  return r
end

local IOTA9 = {0, 1, 2, 3, 4, 5, 6, 7, 8}

local function has_won(b, p)
  local owned = filter(LINES, function(l) return b[l[1] + 1] == p and b[l[2] + 1] == p and b[l[3] + 1] == p end)
  return #owned > 0
end

local function free_cells(b)
  return filter(IOTA9, function(i) return b[i + 1] == 0 end)
end

local function set(b, i, v)
  local c = {}
  for k = 1, #b do c[k] = b[k] end
  c[i + 1] = v
  return c
end

local function list_max(xs)
  local m = xs[1]
  for k = 2, #xs do if xs[k] > m then m = xs[k] end end
  return m
end

local function list_min(xs)
  local m = xs[1]
  for k = 2, #xs do if xs[k] < m then m = xs[k] end end
  return m
end

local score
score = function(b, p)
  st_add("positions", 1)
  if has_won(b, 3 - p) then
    st_add("wins " .. (3 - p), 1)
    if p == 2 then return 1 else return -1 end
  end
  local free = free_cells(b)
  if #free == 0 then
    st_add("draws", 1)
    return 0
  end
  local scores = map(free, function(m) return score(set(b, m, p), 3 - p) end)
  if p == 1 then return list_max(scores) else return list_min(scores) end
end

local function show(scores)
  return table.concat(map(scores, function(s) return tostring(s) end), " ")
end

local empty = {0, 0, 0, 0, 0, 0, 0, 0, 0}
for _, first in ipairs({1, 2}) do
  store = {positions = 0, ["wins 1"] = 0, ["wins 2"] = 0, draws = 0}
  local scores = map(IOTA9, function(m) return score(set(empty, m, first), 3 - first) end)
  print("player " .. first .. " opens: " .. show(scores))
  print("  positions " .. store.positions .. ", X wins " .. store["wins 1"] .. ", O wins " .. store["wins 2"] .. ", draws " .. store.draws)
end
local mid = set(set(empty, 4, 1), 0, 2)
local replies = free_cells(mid)
print("after X centre, O corner: " .. show(replies) .. " -> " .. show(map(replies, function(m) return score(set(mid, m, 1), 2) end)))
