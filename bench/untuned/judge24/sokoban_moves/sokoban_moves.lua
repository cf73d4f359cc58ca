-- A Sokoban move checker: random rooms with boxes and goals, long random
-- move sequences checked step by step (walls stop the keeper, a box moves
-- only into a free floor or goal), some moves undone, boxes on goals kept.

local function next_rand(s) return (s * 48271) % 2147483647 end

-- cells: 0 floor, 1 wall, 2 goal (0-based positions)
local function make_level(seed, w, h, nboxes)
  local cells, boxes = {}, {}
  local s = seed
  for i = 0, w * h - 1 do
    local x = i % w
    local c = 0
    if x == 0 or i < w or x == w - 1 or i >= w * (h - 1) then c = 1
    else
      s = next_rand(s)
      if s % 100 < 12 then c = 1 end
    end
    cells[i] = c
    boxes[i] = 0
  end
  local placed = 0
  while placed < nboxes do
    s = next_rand(s)
    local b = s % (w * h)
    s = next_rand(s)
    local g = s % (w * h)
    if cells[b] == 0 and boxes[b] == 0 and cells[g] == 0 and b ~= g then
      boxes[b] = 1
      cells[g] = 2
      placed = placed + 1
    end
  end
  local k = 0
  while cells[k] == 1 or boxes[k] == 1 do
    s = next_rand(s)
    k = s % (w * h)
  end
  return { w = w, h = h, cells = cells, boxes = boxes, keeper = k, nboxes = nboxes }
end

local function offset(dir, w)
  if dir == 0 then return -w elseif dir == 1 then return 1 elseif dir == 2 then return w end
  return -1
end

-- 0 walk, 1 push, -1 wall, -2 box against wall, -3 box against box
local function try_step(cells, boxes, keeper, d)
  local t = keeper + d
  if cells[t] == 1 then return -1 end
  if boxes[t] == 1 then
    local u = t + d
    if cells[u] == 1 then return -2 end
    if boxes[u] == 1 then return -3 end
    return 1
  end
  return 0
end

local function on_goals(cells, boxes, n)
  local c = 0
  for i = 0, n - 1 do
    if boxes[i] == 1 and cells[i] == 2 then c = c + 1 end
  end
  return c
end

local function play(lv, seed, steps)
  local cells, keeper, w = lv.cells, lv.keeper, lv.w
  local boxes = {}
  for i = 0, lv.w * lv.h - 1 do boxes[i] = lv.boxes[i] end
  local hist, hlen = {}, 0
  local walks, pushes, walls, jams, undos = 0, 0, 0, 0, 0
  local size = w * lv.h
  local goals = on_goals(cells, boxes, size)
  local best = goals
  local s = seed
  for _ = 1, steps do
    s = next_rand(s)
    local r = s % 16
    if r == 15 and hlen > 0 then
      hlen = hlen - 1
      local m = hist[hlen]
      local d = offset(m % 4, w)
      if m >= 4 then
        local b = keeper + d
        boxes[b] = 0
        boxes[keeper] = 1
        if cells[b] == 2 then goals = goals - 1 end
        if cells[keeper] == 2 then goals = goals + 1 end
      end
      keeper = keeper - d
      undos = undos + 1
    else
      local dir = r % 4
      local d = offset(dir, w)
      local st = try_step(cells, boxes, keeper, d)
      local code
      if st == 0 then code = dir elseif st == 1 then code = dir + 4 else code = st end
      if code == -1 then walls = walls + 1 end
      if code < -1 then jams = jams + 1 end
      if code >= 0 and code < 4 then
        keeper = keeper + d
        walks = walks + 1
      end
      if code >= 4 then
        local t = keeper + d
        boxes[t] = 0
        boxes[t + d] = 1
        if cells[t] == 2 then goals = goals - 1 end
        if cells[t + d] == 2 then goals = goals + 1 end
        keeper = t
        pushes = pushes + 1
      end
      if code >= 0 then
        hist[hlen] = code
        hlen = hlen + 1
        if goals > best then best = goals end
      end
    end
  end
  return { walks, pushes, walls, jams, undos, goals, best, keeper, on_goals(cells, boxes, size) }
end

local total = 0
for i = 0, 11 do
  local lv = make_level(1000 + i * 7919, 24 + i % 5, 14 + i % 3, 6 + i % 4)
  local r = play(lv, 77 + i, 1000000)
  print(string.format("level %d size %dx%d boxes %d: walk %d push %d wall %d jam %d undo %d goals %d best %d keeper %d check %d",
    i, lv.w, lv.h, lv.nboxes, r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9]))
  total = total + r[2]
end
print(string.format("total pushes %d", total))
