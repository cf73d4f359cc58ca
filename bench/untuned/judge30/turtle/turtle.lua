-- Turtle drawing: a small Logo-like command language and a few L-system
-- curves, walked by a turtle that paints the cells of an unbounded grid.

local DX = {1, 1, 0, -1, -1, -1, 0, 1}
local DY = {0, 1, 1, 1, 0, -1, -1, -1}
local MOD = 1000000007

local seed = 12345
local function rnd(n)
  seed = (seed * 48271) % 2147483647
  return seed % n
end

local canvas = {}

local function new_turtle() return {x = 0, y = 0, dir = 0, down = true, ink = 1} end
local function new_tally()
  return {steps = 0, cells = 0, sum = 0, minx = 0, maxx = 0, miny = 0, maxy = 0}
end

local function weight(x, y, ink)
  if ink == 0 then return 0 end
  return ((x + 5000) * 7919 + (y + 5000) * 104729 + ink * 31) % 1000003
end

local function paint(tl, x, y, ink, tag)
  local key = tag .. ":" .. x .. "," .. y
  local old = canvas[key] or 0
  canvas[key] = ink
  if old == 0 then tl.cells = tl.cells + 1 end
  tl.sum = (tl.sum + weight(x, y, ink) + MOD - weight(x, y, old)) % MOD
  if x < tl.minx then tl.minx = x end
  if x > tl.maxx then tl.maxx = x end
  if y < tl.miny then tl.miny = y end
  if y > tl.maxy then tl.maxy = y end
end

local function forward(t, tl, n, tag)
  local dx, dy = DX[t.dir + 1], DY[t.dir + 1]
  for _ = 1, n do
    t.x = t.x + dx
    t.y = t.y + dy
    if t.down then paint(tl, t.x, t.y, t.ink, tag) end
  end
  tl.steps = tl.steps + n
end

local function turn(t, s) t.dir = ((t.dir + s) % 8 + 8) % 8 end

-- ---- the command language ----

local function split(text)
  local out = {}
  for w in text:gmatch("[^ ]+") do out[#out + 1] = w end
  return out
end

local function parse_block(toks, pos)
  local cmds = {}
  local i = pos
  while i <= #toks do
    local w = toks[i]
    if w == "]" then
      return cmds, i + 1
    elseif w == "FD" then
      cmds[#cmds + 1] = {op = "fd", n = tonumber(toks[i + 1])}
      i = i + 2
    elseif w == "RT" then
      cmds[#cmds + 1] = {op = "turn", n = math.floor(tonumber(toks[i + 1]) / 45)}
      i = i + 2
    elseif w == "LT" then
      cmds[#cmds + 1] = {op = "turn", n = -(math.floor(tonumber(toks[i + 1]) / 45))}
      i = i + 2
    elseif w == "PU" then
      cmds[#cmds + 1] = {op = "up"}
      i = i + 1
    elseif w == "PD" then
      cmds[#cmds + 1] = {op = "down"}
      i = i + 1
    elseif w == "INK" then
      cmds[#cmds + 1] = {op = "ink", n = tonumber(toks[i + 1])}
      i = i + 2
    elseif w == "REPEAT" then
      local body, nexti = parse_block(toks, i + 3)
      cmds[#cmds + 1] = {op = "rep", n = tonumber(toks[i + 1]), body = body}
      i = nexti
    else
      i = i + 1
    end
  end
  return cmds, i
end

local function parse(text)
  local cmds = parse_block(split(text), 1)
  return cmds
end

local function count_cmds(cmds)
  local n = 0
  for _, c in ipairs(cmds) do
    if c.op == "rep" then n = n + 1 + count_cmds(c.body) else n = n + 1 end
  end
  return n
end

local function run(cmds, t, tl, tag)
  for _, c in ipairs(cmds) do
    local op = c.op
    if op == "fd" then
      forward(t, tl, c.n, tag)
    elseif op == "turn" then
      turn(t, c.n)
    elseif op == "rep" then
      for _ = 1, c.n do run(c.body, t, tl, tag) end
    elseif op == "up" then
      t.down = false
    elseif op == "down" then
      t.down = true
    elseif op == "ink" then
      t.ink = c.n
    end
  end
end

local function gen_block(depth, toks)
  local count = 3 + rnd(5)
  for _ = 1, count do
    local r = rnd(10)
    if r < 4 then
      toks[#toks + 1] = "FD"
      toks[#toks + 1] = tostring(5 + rnd(60))
    elseif r < 6 then
      toks[#toks + 1] = "RT"
      toks[#toks + 1] = tostring(45 * (1 + rnd(4)))
    elseif r == 6 then
      toks[#toks + 1] = "LT"
      toks[#toks + 1] = tostring(45 * (1 + rnd(4)))
    elseif r == 7 then
      toks[#toks + 1] = (rnd(3) == 0) and "PU" or "PD"
    elseif r == 8 then
      toks[#toks + 1] = "INK"
      toks[#toks + 1] = tostring(1 + rnd(6))
    elseif depth < 3 then
      toks[#toks + 1] = "REPEAT"
      toks[#toks + 1] = tostring(2 + rnd(7))
      toks[#toks + 1] = "["
      gen_block(depth + 1, toks)
      toks[#toks + 1] = "]"
    else
      toks[#toks + 1] = "FD"
      toks[#toks + 1] = "3"
    end
  end
  return toks
end

local function report(name, ntok, ncmd, t, tl)
  print(string.format("%s toks=%d cmds=%d steps=%d cells=%d box=%d..%dx%d..%d at=%d,%d dir=%d pen=%s ink=%d sum=%d",
    name, ntok, ncmd, tl.steps, tl.cells, tl.minx, tl.maxx, tl.miny, tl.maxy,
    t.x, t.y, t.dir, tostring(t.down), t.ink, tl.sum))
  return tl
end

-- ---- L-systems ----

local function expand(axiom, rules, n)
  local s = axiom
  for _ = 1, n do
    local parts = {}
    for i = 1, #s do
      local c = s:sub(i, i)
      parts[#parts + 1] = rules[c] or c
    end
    s = table.concat(parts)
  end
  return s
end

local function walk(s, step, angle, tag)
  local t = new_turtle()
  local tl = new_tally()
  local stack = {}
  for i = 1, #s do
    local c = s:sub(i, i)
    if c == "F" then
      forward(t, tl, step, tag)
    elseif c == "+" then
      turn(t, angle)
    elseif c == "-" then
      turn(t, -angle)
    elseif c == "[" then
      stack[#stack + 1] = {x = t.x, y = t.y, dir = t.dir, down = t.down, ink = t.ink}
      t.ink = #stack % 6 + 1
    elseif c == "]" then
      t = stack[#stack]
      stack[#stack] = nil
    end
  end
  return t, tl
end

local function lsystem(name, axiom, rules, n, step, angle)
  local s = expand(axiom, rules, n)
  local t, tl = walk(s, step, angle, name)
  return report(name, #s, n, t, tl)
end

local shapes = {
  {"squares", "REPEAT 8 [ RT 45 REPEAT 4 [ FD 30 RT 90 ] ]"},
  {"star", "REPEAT 8 [ FD 60 RT 135 ]"},
  {"spiral", "REPEAT 5 [ REPEAT 4 [ FD 40 RT 90 FD 20 LT 45 ] INK 3 RT 45 PU FD 5 PD ]"},
  {"comb", "REPEAT 12 [ FD 25 RT 90 FD 2 RT 90 FD 25 LT 90 FD 2 LT 90 ] INK 2 LT 90 FD 50"},
}
local total_cells, total_steps = 0, 0
for _, sh in ipairs(shapes) do
  local cmds = parse(sh[2])
  local t, tl = new_turtle(), new_tally()
  run(cmds, t, tl, sh[1])
  report(sh[1], #split(sh[2]), count_cmds(cmds), t, tl)
  total_cells = total_cells + tl.cells
  total_steps = total_steps + tl.steps
end
for p = 0, 59 do
  local text = "REPEAT 12 [ " .. table.concat(gen_block(0, {}), " ") .. " RT 45 ]"
  local cmds = parse(text)
  local name = "random" .. p
  local t, tl = new_turtle(), new_tally()
  run(cmds, t, tl, name)
  report(name, #split(text), count_cmds(cmds), t, tl)
  total_cells = total_cells + tl.cells
  total_steps = total_steps + tl.steps
end
local curves = {
  {"dragon", "FX", {X = "X+YF+", Y = "-FX-Y"}, 17, 2, 2},
  {"hilbert", "A", {A = "+BF-AFA-FB+", B = "-AF+BFB+FA-"}, 7, 3, 2},
  {"koch", "F", {F = "F+F-F-F+F"}, 8, 1, 2},
  {"plant", "X", {X = "F+[[X]-X]-F[-FX]+X", F = "FF"}, 8, 2, 1},
}
for _, c in ipairs(curves) do
  local tl = lsystem(c[1], c[2], c[3], c[4], c[5], c[6])
  total_cells = total_cells + tl.cells
  total_steps = total_steps + tl.steps
end
print("total steps " .. total_steps .. " cells " .. total_cells .. " seed " .. seed)
