-- A grey picture of 384x288 levels kept as a list of rows, blurred 30
-- times through get() and clamp(), turned a quarter to the left every
-- third round (see main.tovu).
local function clamp(v, lo, hi)
  if v < lo then return lo end
  if v > hi then return hi end
  return v
end

local function get(img, x, y)
  local yy = clamp(y, 0, #img - 1)
  local xx = clamp(x, 0, #img[1] - 1)
  return img[yy + 1][xx + 1]
end

local function blur(img)
  local out = {}
  local y = 0
  while y < #img do
    local row = {}
    local x = 0
    while x < #img[1] do
      local s = get(img, x - 1, y - 1) + get(img, x, y - 1) + get(img, x + 1, y - 1)
      s = s + get(img, x - 1, y) + get(img, x, y) + get(img, x + 1, y)
      s = s + get(img, x - 1, y + 1) + get(img, x, y + 1) + get(img, x + 1, y + 1)
      row[#row + 1] = math.floor(s / 9)
      x = x + 1
    end
    out[#out + 1] = row
    y = y + 1
  end
  return out
end

local function turn_left(img)
  local h = #img
  local w = #img[1]
  local out = {}
  for x = w - 1, 0, -1 do
    local row = {}
    for y = 0, h - 1 do row[#row + 1] = img[y + 1][x + 1] end
    out[#out + 1] = row
  end
  return out
end

local function sums(img)
  local total, check = 0, 0
  for y = 0, #img - 1 do
    local row = img[y + 1]
    for x = 0, #row - 1 do
      local v = row[x + 1]
      total = total + v
      check = (check * 17 + v + x * y) % 999983
    end
  end
  return total, check
end

local img = {}
local seed = 4242
for y = 0, 287 do
  local row = {}
  for x = 0, 383 do
    seed = (seed * 16807) % 2147483647
    local v = seed % 256
    if (x - 192) * (x - 192) + (y - 144) * (y - 144) < 6400 then v = 255 - math.floor(v / 4) end
    row[#row + 1] = v
  end
  img[#img + 1] = row
end
for round = 1, 30 do
  img = blur(img)
  if round % 3 == 0 then img = turn_left(img) end
  if round % 5 == 0 then
    local total, check = sums(img)
    print("round " .. round .. " size " .. #img[1] .. "x" .. #img .. " sum " .. string.format("%d", total) .. " check " .. string.format("%d", check))
  end
end
