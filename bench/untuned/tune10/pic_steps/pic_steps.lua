-- A grey picture of 384x288 levels held in a table with its size and
-- rows; a list of steps drives thirty clamped 3x3 box blurs (floored),
-- each followed by a quarter turn right or left. The sum and a checksum
-- after every blur.

local function at(p, x, y)
  local cx, cy
  if x < 0 then cx = 0 elseif x >= p.w then cx = p.w - 1 else cx = x end
  if y < 0 then cy = 0 elseif y >= p.h then cy = p.h - 1 else cy = y end
  return p.rows[cy + 1][cx + 1]
end

local function blur(p)
  local rows = {}
  for y = 0, p.h - 1 do
    local row = {}
    for x = 0, p.w - 1 do
      local s = at(p, x - 1, y - 1) + at(p, x, y - 1) + at(p, x + 1, y - 1)
      s = s + at(p, x - 1, y) + at(p, x, y) + at(p, x + 1, y)
      s = s + at(p, x - 1, y + 1) + at(p, x, y + 1) + at(p, x + 1, y + 1)
      row[#row + 1] = math.floor(s / 9)
    end
    rows[#rows + 1] = row
  end
  return { w = p.w, h = p.h, rows = rows }
end

local function turn(p, right)
  local rows = {}
  for x = 0, p.w - 1 do
    local row = {}
    for y = 0, p.h - 1 do
      if right then
        row[#row + 1] = p.rows[p.h - y][x + 1]
      else
        row[#row + 1] = p.rows[y + 1][p.w - x]
      end
    end
    rows[#rows + 1] = row
  end
  return { w = p.h, h = p.w, rows = rows }
end

local function apply(p, step)
  if step == "blur" then return blur(p)
  elseif step == "right" then return turn(p, true)
  elseif step == "left" then return turn(p, false) end
  return p
end

local function report(n, p)
  local total, check = 0, 0
  for y = 0, p.h - 1 do
    local row = p.rows[y + 1]
    for x = 0, p.w - 1 do
      total = total + row[x + 1]
      check = (check * 31 + row[x + 1] + x * y) % 1000003
    end
  end
  print(string.format("blur %d: %dx%d sum %d check %d", n, p.w, p.h, total, check))
end

local function picture(w, h)
  local rows = {}
  local seed = 4242
  for y = 0, h - 1 do
    local row = {}
    for x = 0, w - 1 do
      seed = (seed * 16807 + 12345) % 2147483647
      local v = math.floor(seed / 65536) % 160
      if (x % 32 < 16) == (y % 24 < 12) then v = v + 90 end
      row[#row + 1] = v
    end
    rows[#rows + 1] = row
  end
  return { w = w, h = h, rows = rows }
end

local steps = {}
for i = 0, 29 do
  steps[#steps + 1] = "blur"
  if i % 3 == 2 then steps[#steps + 1] = "left" else steps[#steps + 1] = "right" end
end
local p = picture(384, 288)
for k = 0, #steps - 1 do
  p = apply(p, steps[k + 1])
  if steps[k + 1] == "blur" then report(math.floor(k / 2) + 1, p) end
end
