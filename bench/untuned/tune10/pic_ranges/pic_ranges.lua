-- A grey picture of 384x288 levels kept as a list of rows; thirty rounds
-- of a clamped 3x3 box blur on fractional levels, then a quarter turn,
-- right on odd rounds and left on even ones. The sum after every pass.

local function clamp(v, lo, hi)
  if v < lo then return lo elseif v > hi then return hi else return v end
end

local function box(img, x, y, w, h)
  local s = 0
  for dy = -1, 1 do
    local row = img[clamp(y + dy, 0, h - 1) + 1]
    for dx = -1, 1 do
      s = s + row[clamp(x + dx, 0, w - 1) + 1]
    end
  end
  return s / 9
end

local function blur(img)
  local h, w = #img, #img[1]
  local out = {}
  for y = 0, h - 1 do
    local row = {}
    for x = 0, w - 1 do row[x + 1] = box(img, x, y, w, h) end
    out[y + 1] = row
  end
  return out
end

local function turn_right(img)
  local h, w = #img, #img[1]
  local out = {}
  for x = 0, w - 1 do
    local row = {}
    for y = 0, h - 1 do row[y + 1] = img[h - y][x + 1] end
    out[x + 1] = row
  end
  return out
end

local function turn_left(img)
  local h, w = #img, #img[1]
  local out = {}
  for x = 0, w - 1 do
    local row = {}
    for y = 0, h - 1 do row[y + 1] = img[y + 1][w - x] end
    out[x + 1] = row
  end
  return out
end

local function total(img)
  local s = 0
  for y = 1, #img do
    local row = img[y]
    for x = 1, #row do s = s + row[x] end
  end
  return s
end

local function corner_check(img)
  local h, w = #img, #img[1]
  return math.floor(img[1][1] * 1000) + math.floor(img[h][1] * 100) + math.floor(img[1][w] * 10) + math.floor(img[h][w])
end

local img = {}
for y = 0, 287 do
  local row = {}
  for x = 0, 383 do
    local extra = 0
    if (x + y) % 50 < 5 then extra = 90 end
    row[x + 1] = (x * 7 + y * 13 + (x * y) % 17 + extra) % 256
  end
  img[y + 1] = row
end
print(string.format("start %dx%d sum %d", #img[1], #img, total(img)))
for round = 1, 30 do
  img = blur(img)
  local s = total(img)
  if round % 2 == 1 then img = turn_right(img) else img = turn_left(img) end
  print(string.format("round %d: %dx%d sum %d.%d corners %d", round, #img[1], #img,
    math.floor(s), math.floor((s - math.floor(s)) * 1000), corner_check(img)))
end
