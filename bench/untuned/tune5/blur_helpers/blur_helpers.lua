-- A grey picture kept as a list of rows, blurred 30 times with a 3x3 box,
-- each neighbour read through small helpers (see main.tovu).
local function clampi(v, lo, hi) if v < lo then return lo elseif v > hi then return hi else return v end end
local function px(img, x, y, w, h) return img[clampi(y, 0, h - 1) + 1][clampi(x, 0, w - 1) + 1] end

local function blur(img, w, h)
  local out = {}
  for y = 0, h - 1 do
    local row = {}
    for x = 0, w - 1 do
      local s = px(img, x - 1, y - 1, w, h) + px(img, x, y - 1, w, h) + px(img, x + 1, y - 1, w, h)
      s = s + px(img, x - 1, y, w, h) + px(img, x, y, w, h) + px(img, x + 1, y, w, h)
      s = s + px(img, x - 1, y + 1, w, h) + px(img, x, y + 1, w, h) + px(img, x + 1, y + 1, w, h)
      row[#row + 1] = math.floor(s / 9)
    end
    out[#out + 1] = row
  end
  return out
end

local function checksum(img, h)
  local t = 0
  for y = 0, h - 1 do t = t + img[y + 1][y + 1] * (y + 1) end
  return t
end

local w, h = 384, 288
local img = {}
local seed = 7
for y = 0, h - 1 do
  local row = {}
  for x = 0, w - 1 do
    seed = (seed * 16807) % 2147483647
    row[#row + 1] = seed % 256
  end
  img[#img + 1] = row
end
for k = 1, 30 do
  img = blur(img, w, h)
  if k % 10 == 0 then print(string.format("after %d blurs: %d", k, checksum(img, h))) end
end
