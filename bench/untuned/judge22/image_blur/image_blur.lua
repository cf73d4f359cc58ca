-- A grey picture held as a table of rows of numbers (0 black to 255 white):
-- drawn from a gradient, two discs and noise, smoothed by repeated 3x3 box
-- blurs, turned a quarter clockwise, then summed up and shown in letters.

local W, H = 384, 288
local PASSES = 30
local RAMP = " .:-=+*#%@"

local function next_seed(seed) return (seed * 16807) % 2147483647 end

local function clamp(v, lo, hi)
  if v < lo then return lo elseif v > hi then return hi else return v end
end

local function inside(x, y, cx, cy, r)
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r
end

-- Pictures are {rows = ..., w = ..., h = ...}; rows and pixels count from 1,
-- coordinates from 0.
local function make_picture(seed)
  local s = seed
  local rows = {}
  for y = 0, H - 1 do
    local row = {}
    for x = 0, W - 1 do
      local v = math.floor(x * 128 / W) + math.floor(y * 127 / H)
      if inside(x, y, math.floor(W / 3), math.floor(H / 2), math.floor(H / 4)) then v = 220 end
      if inside(x, y, math.floor(3 * W / 4), math.floor(H / 3), math.floor(H / 6)) then v = 30 end
      s = next_seed(s)
      row[x + 1] = clamp(v + s % 41 - 20, 0, 255)
    end
    rows[y + 1] = row
  end
  return {rows = rows, w = W, h = H}
end

-- Each pixel becomes the mean of its 3x3 neighbourhood, rounded down; the
-- edge pixels repeat outward.
local function blur(p)
  local out = {}
  for y = 0, p.h - 1 do
    local row = {}
    for x = 0, p.w - 1 do
      local s = 0
      for dy = -1, 1 do
        local r = p.rows[clamp(y + dy, 0, p.h - 1) + 1]
        for dx = -1, 1 do
          s = s + r[clamp(x + dx, 0, p.w - 1) + 1]
        end
      end
      row[x + 1] = math.floor(s / 9)
    end
    out[y + 1] = row
  end
  return {rows = out, w = p.w, h = p.h}
end

-- A quarter turn clockwise: the new row y is the old column y read upward.
local function rotate(p)
  local out = {}
  for y = 0, p.w - 1 do
    local row = {}
    for x = 0, p.h - 1 do
      row[x + 1] = p.rows[p.h - x][y + 1]
    end
    out[y + 1] = row
  end
  return {rows = out, w = p.h, h = p.w}
end

local function checksum(p)
  local sum = 0
  for y = 0, p.h - 1 do
    local row = p.rows[y + 1]
    for x = 0, p.w - 1 do
      sum = sum + row[x + 1] * ((x + 3 * y) % 17 + 1)
    end
  end
  return sum
end

local function differences(a, b)
  local n = 0
  for y = 1, a.h do
    for x = 1, a.w do
      if a.rows[y][x] ~= b.rows[y][x] then n = n + 1 end
    end
  end
  return n
end

local function show(p, step_x, step_y)
  for y = 1, p.h, step_y do
    local line = ""
    for x = 1, p.w, step_x do
      local i = math.floor(p.rows[y][x] * 10 / 256) + 1
      line = line .. RAMP:sub(i, i)
    end
    print("|" .. line .. "|")
  end
end

local function histogram(p)
  local counts = {0, 0, 0, 0, 0, 0, 0, 0}
  for y = 1, p.h do
    for x = 1, p.w do
      local b = math.floor(p.rows[y][x] / 32) + 1
      counts[b] = counts[b] + 1
    end
  end
  return counts
end

local pic = make_picture(77)
print(string.format("picture %dx%d checksum %d", pic.w, pic.h, checksum(pic)))
for pass = 1, PASSES do
  pic = blur(pic)
  print(string.format("blur %d checksum %d", pass, checksum(pic)))
end
local turned = rotate(pic)
print(string.format("turned %dx%d checksum %d", turned.w, turned.h, checksum(turned)))
local back = rotate(rotate(rotate(turned)))
print(string.format("four quarter turns change %d pixels", differences(pic, back)))
local counts = histogram(turned)
for k = 0, 7 do
  print(string.format("levels %d-%d: %d", k * 32, k * 32 + 31, counts[k + 1]))
end
show(turned, 12, 24)
