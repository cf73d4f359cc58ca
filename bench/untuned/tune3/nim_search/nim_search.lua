-- Four in a row on a five by five board, negamax with alpha-beta cuts.
local function fmt(x) return string.format("%d", x) end

local function make_lines()
  local out = {}
  for r = 0, 4 do
    for c = 0, 4 do
      local at = r * 5 + c
      if c < 2 then out[#out + 1] = {at, at + 1, at + 2, at + 3} end
      if r < 2 then out[#out + 1] = {at, at + 5, at + 10, at + 15} end
      if r < 2 and c < 2 then out[#out + 1] = {at, at + 6, at + 12, at + 18} end
      if r < 2 and c > 2 then out[#out + 1] = {at, at + 4, at + 8, at + 12} end
    end
  end
  return out
end

local function has_won(b, lines, p)
  for i = 1, #lines do
    local l = lines[i]
    if b[l[1]] == p and b[l[2]] == p and b[l[3]] == p and b[l[4]] == p then return true end
  end
  return false
end

local function open_lines(b, lines, p)
  local q = 3 - p
  local total = 0
  for i = 1, #lines do
    local l = lines[i]
    local x, y, z, w = b[l[1]], b[l[2]], b[l[3]], b[l[4]]
    if x ~= q and y ~= q and z ~= q and w ~= q then
      local mine = 0
      if x == p then mine = mine + 1 end
      if y == p then mine = mine + 1 end
      if z == p then mine = mine + 1 end
      if w == p then mine = mine + 1 end
      total = total + 1 + mine * mine
    end
  end
  return total
end

local function search(b, lines, p, depth, alpha, beta)
  local q = 3 - p
  if has_won(b, lines, q) then return -1000 - depth end
  if depth == 0 then return open_lines(b, lines, p) - open_lines(b, lines, q) end
  local best = -100000
  local moved = false
  local a = alpha
  for k = 0, 24 do
    if b[k] == 0 then
      b[k] = p
      local v = -search(b, lines, q, depth - 1, -beta, -a)
      b[k] = 0
      moved = true
      if v > best then best = v end
      if best > a then a = best end
      if a >= beta then return best end
    end
  end
  if moved then return best end
  return 0
end

local function board_of(moves)
  local b = {}
  for k = 0, 24 do b[k] = 0 end
  for i = 1, #moves do b[moves[i]] = 1 + (i - 1) % 2 end
  return b
end

local lines = make_lines()
print("lines " .. fmt(#lines))
local openings = {{0, 12}, {12, 6, 18}, {6, 7, 16, 17}}
local depth = 5
local total = 0
for o = 1, #openings do
  local moves = openings[o]
  local b = board_of(moves)
  local p = 1 + #moves % 2
  local q = 3 - p
  local best, best_at = -100000, -1
  local line = ""
  for k = 0, 24 do
    if b[k] == 0 then
      b[k] = p
      local v = -search(b, lines, q, depth - 1, -100000, 100000)
      b[k] = 0
      line = line .. " " .. fmt(v)
      if v > best then best, best_at = v, k end
    end
  end
  print("opening " .. fmt(o - 1) .. " side " .. fmt(p) .. ":" .. line)
  print("  best " .. fmt(best_at) .. " score " .. fmt(best))
  total = total + best
end
print("total " .. fmt(total))
