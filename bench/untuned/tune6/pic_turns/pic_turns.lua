-- A grey picture of 384x288 levels kept as a list of rows, blurred 30
-- times through get() and turned every third round (see main.tovu).
local function make_row(n, v)
  local row = {}
  for i = 1, n do row[#row + 1] = v end
  return row
end

local function get(img, x, y)
  local h = #img
  local w = #img[1]
  if x < 0 then x = 0 end
  if x >= w then x = w - 1 end
  if y < 0 then y = 0 end
  if y >= h then y = h - 1 end
  return img[y + 1][x + 1]
end

local function blur(img)
  local h = #img
  local w = #img[1]
  local out = {}
  for y = 0, h - 1 do
    local row = {}
    for x = 0, w - 1 do
      local s = 0
      for dy = -1, 1 do
        s = s + get(img, x - 1, y + dy) + get(img, x, y + dy) + get(img, x + 1, y + dy)
      end
      row[#row + 1] = math.floor(s / 9)
    end
    out[#out + 1] = row
  end
  return out
end

local function turn(img)
  local h = #img
  local w = #img[1]
  local out = {}
  for x = 0, w - 1 do
    local row = make_row(h, 0)
    for y = 0, h - 1 do
      row[h - y] = img[y + 1][x + 1]
    end
    out[#out + 1] = row
  end
  return out
end

local function total(img)
  local t = 0
  for y = 1, #img do
    local row = img[y]
    for x = 1, #row do t = t + row[x] end
  end
  return t
end

local function check(img)
  local c = 0
  for y = 0, #img - 1 do
    local row = img[y + 1]
    for x = 0, #row - 1, 7 do
      c = (c * 31 + row[x + 1] * (x + 1) + y) % 1000003
    end
  end
  return c
end

local w, h = 384, 288
local img = {}
local seed = 12345
for y = 0, h - 1 do
  local row = make_row(w, 0)
  for x = 0, w - 1 do
    seed = (seed * 16807) % 2147483647
    local v = math.floor(seed / 1024) % 200
    if (math.floor(x / 32) + math.floor(y / 32)) % 2 == 0 then v = v + 55 end
    row[x + 1] = v
  end
  img[#img + 1] = row
end
for round = 1, 30 do
  img = blur(img)
  if round % 3 == 0 then img = turn(img) end
  if round % 5 == 0 then
    print("round " .. round .. ": " .. #img[1] .. "x" .. #img .. " sum " .. string.format("%d", total(img)) .. " check " .. string.format("%d", check(img)))
  end
end
