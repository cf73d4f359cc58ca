-- Cross-stitch charts kept as text rows: a shape is painted by rebuilding
-- each row it crosses from slices, and the counts per colour live in a
-- table under the colour's character.

local W, H, CHARTS = 240, 180, 60
local PAL = ".#@%&*+=oxsw"
local store = {}

local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end
local function st_set(k, v) store[k] = v end
local function st_add(k, n) store[k] = st_get(k, 0) + n end

local function rand()
  local s = (st_get("seed", 20270104) * 16807) % 2147483647
  st_set("seed", s)
  return s
end

local function at(t, i) return t:sub(i + 1, i + 1) end

local function covers(kind, x, y, cx, cy, size)
  local dx, dy = x - cx, y - cy
  local d = dx * dx + dy * dy
  if kind == "disc" then return d <= size * size end
  if kind == "box" then return math.abs(dy) <= math.floor(size / 2) end
  if kind == "ring" then return d <= size * size and d >= (size - 4) * (size - 4) end
  return x % 3 == 0 and y % 3 == 0
end

local function paint(rows, kind, cx, cy, size, ch)
  local y = math.max(0, cy - size)
  while y <= math.min(H - 1, cy + size) do
    local row = rows[y + 1]
    local x0, x1 = math.max(0, cx - size), math.min(W - 1, cx + size)
    local middle = ""
    for x = x0, x1 do
      if covers(kind, x, y, cx, cy, size) then middle = middle .. ch
      else middle = middle .. at(row, x) end
    end
    rows[y + 1] = row:sub(1, x0) .. middle .. row:sub(x1 + 2)
    y = y + 1
  end
  return rows
end

local function make_chart()
  local blank = string.rep(".", W)
  local rows = {}
  for i = 1, H do rows[i] = blank end
  local kinds = {"disc", "box", "ring", "dots"}
  local n = 6 + rand() % 7
  for i = 1, n do
    local kind = kinds[rand() % 4 + 1]
    local cx = rand() % W
    local cy = rand() % H
    local size = 8 + rand() % 40
    local ch = at(PAL, 1 + rand() % 11)
    rows = paint(rows, kind, cx, cy, size, ch)
  end
  return rows, n
end

local function cell(rows, x, y)
  if x < 0 or y < 0 or x >= W or y >= H then return "" end
  return at(rows[y + 1], x)
end

local function colours_in_block(rows, bx, by)
  for y = by * 10, by * 10 + 9 do
    local row = rows[y + 1]
    for x = bx * 10, bx * 10 + 9 do
      local seen = st_get("seen", "")
      if not seen:find(at(row, x), 1, true) then st_set("seen", seen .. at(row, x)) end
    end
  end
  local n = #st_get("seen", "")
  st_set("seen", "")
  return n
end

local function count_chart(rows)
  for c in PAL:gmatch(".") do
    st_set("count " .. c, 0)
    st_set("runs " .. c, 0)
  end
  st_set("lonely", 0)
  st_set("outline", 0)
  for y = 0, H - 1 do
    local row = rows[y + 1]
    for x = 0, W - 1 do
      local c = at(row, x)
      st_add("count " .. c, 1)
      local left = cell(rows, x - 1, y)
      local right = cell(rows, x + 1, y)
      local up = cell(rows, x, y - 1)
      local down = cell(rows, x, y + 1)
      if c ~= left then st_add("runs " .. c, 1) end
      if c ~= "." and c ~= left and c ~= right and c ~= up and c ~= down then
        st_add("lonely", 1)
      end
      if right ~= "" and right ~= c then st_add("outline", 1) end
      if down ~= "" and down ~= c then st_add("outline", 1) end
    end
  end
  local best = {0, 0, 0}
  for by = 0, math.floor(H / 10) - 1 do
    for bx = 0, math.floor(W / 10) - 1 do
      local n = colours_in_block(rows, bx, by)
      if n > best[3] then best = {bx, by, n} end
    end
  end
  return best
end

local function majority(rows, bx, by)
  for c in PAL:gmatch(".") do
    local n = 0
    for y = by * 6, by * 6 + 5 do
      for x = bx * 6, bx * 6 + 5 do
        if at(rows[y + 1], x) == c then n = n + 1 end
      end
    end
    if n > st_get("best n", 0) then
      st_set("best n", n)
      st_set("best c", c)
    end
  end
  local c = st_get("best c", ".")
  st_set("best n", 0)
  st_set("best c", ".")
  return c
end

local last
for chart = 0, CHARTS - 1 do
  local rows, n = make_chart()
  local best = count_chart(rows)
  local stitches = 0
  local line = " "
  for c in PAL:gmatch(".") do
    if c ~= "." then st_add("total " .. c, st_get("count " .. c, 0)) end
  end
  for k = 1, #PAL - 1 do
    local c = at(PAL, k)
    stitches = stitches + st_get("count " .. c, 0)
    if st_get("count " .. c, 0) > 0 then
      line = line .. " " .. c .. ":" .. st_get("count " .. c, 0) .. "/" .. st_get("runs " .. c, 0)
    end
  end
  if chart % 4 == 0 then
    print("chart " .. chart .. ": " .. n .. " shapes, " .. stitches .. " stitches, "
      .. st_get("lonely", 0) .. " lonely, outline " .. st_get("outline", 0)
      .. ", block (" .. best[1] .. ", " .. best[2] .. ") has " .. best[3] .. " colours")
    print(line)
  end
  last = rows
end
print("thread over all charts:")
for c in PAL:gmatch(".") do
  local total = st_get("total " .. c, 0)
  if c ~= "." and total > 0 then
    local metres = total * 13 / 1000
    print(string.format("  %s %d stitches, %.1f m, %d skeins", c, total, metres, math.ceil(metres / 8)))
  end
end
print("last chart, one cell per 6x6 block:")
for by = 0, math.floor(H / 6) - 1 do
  local cells = {}
  for bx = 0, math.floor(W / 6) - 1 do cells[#cells + 1] = majority(last, bx, by) end
  print(table.concat(cells))
end
