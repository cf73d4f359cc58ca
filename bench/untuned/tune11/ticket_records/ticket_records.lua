-- A ticket board rebuilt every round (the same program as main.tovu).
local NAMES = {"Adelheid Sommerfeld", "Bartholomew Quince", "Cordelia Ashworth", "Desmond Fairweather", "Evangeline Thistlewood", "Florentino Marchetti"}
local VERBS = {"crashes when", "is slow after", "shows the wrong total once", "forgets the setting if", "draws garbage whenever"}
local NOUNS = {"the export dialog opens twice", "a long file name is pasted", "the window is resized quickly", "the network drops for a second", "two users edit one row"}

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_ticket(id, s)
  local verb = VERBS[s % #VERBS + 1]
  local noun = NOUNS[math.floor(s / 7) % #NOUNS + 1]
  local title = "Ticket " .. id .. ": the editor " .. verb
  local body = "Steps: open a project, then see that it " .. verb .. " " .. noun .. "."
  return {id = id, title = title, body = body, owner = NAMES[math.floor(s / 3) % #NAMES + 1], state = 0, points = 1 + s % 8}
end

local function advance(t, owner)
  return {id = t.id, title = t.title, body = t.body, owner = owner, state = t.state + 1, points = t.points}
end

local function filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end

local function round(board, at, owner)
  local out = {}
  local from = board[at + 1].owner
  for k = 0, #board - 1 do
    local t = board[k + 1]
    if k == at then
      out[#out + 1] = advance(t, owner)
    elseif t.owner == from and t.state < 3 then
      out[#out + 1] = {id = t.id, title = t.title, body = t.body, owner = owner, state = t.state, points = t.points}
    else
      out[#out + 1] = t
    end
  end
  local open = filter(out, function(t) return t.state < 3 end)
  local closed = filter(out, function(t) return t.state >= 3 end)
  for i = 1, #closed do open[#open + 1] = closed[i] end
  return open
end

local function weight(board)
  local w = 0
  for k = 1, #board do
    local t = board[k]
    w = (w * 7 + #t.title + #t.owner + t.state * t.points) % 1000003
  end
  return w
end

local seed = 2027
local board = {}
for id = 0, 239 do
  seed = next_seed(seed)
  board[#board + 1] = make_ticket(id, seed)
end
local history = {}
for step = 0, 35999 do
  seed = next_seed(seed)
  local at = seed % #board
  seed = next_seed(seed)
  board = round(board, at, NAMES[seed % #NAMES + 1])
  history[#history + 1] = board
  if #history > 8 then history = {} end
  if step % 1000 == 999 then
    local nb = {}
    for i = 1, #board do
      local t = board[i]
      if t.state >= 3 then nb[i] = make_ticket(t.id + 1000, t.points * 977 + step) else nb[i] = t end
    end
    board = nb
  end
end
local open = filter(board, function(t) return t.state < 3 end)
print("tickets " .. #board .. ", open " .. #open .. ", weight " .. weight(board))
print(board[1].title .. " / " .. board[1].owner)
print(board[#board].body)
