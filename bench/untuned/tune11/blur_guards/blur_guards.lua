-- The same picture and blur as main.tovu, in Lua.
local W, H = 384, 288

local function cx(x)
  if x < 0 then return 0 end
  if x >= W then return W - 1 end
  return x
end

local function cy(y)
  if y < 0 then return 0 end
  if y >= H then return H - 1 end
  return y
end

local function window(img, x, y)
  local s = 0
  for dy = -1, 1 do
    local row = img[cy(y + dy) + 1]
    for dx = -1, 1 do s = s + row[cx(x + dx) + 1] end
  end
  return s
end

local function blur(img)
  local out = {}
  for y = 0, H - 1 do
    local row = {}
    for x = 0, W - 1 do row[x + 1] = math.floor(window(img, x, y) / 9) end
    out[y + 1] = row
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
      check = (check * 7 + v * (y + 1) + x) % 999979
    end
  end
  return total, check
end

local img = {}
for y = 0, H - 1 do
  local row = {}
  for x = 0, W - 1 do
    local v = (x * 7919 + y * 104729 + (x * y) % 97) % 200
    if (x + y) % 64 < 8 then v = v + 55 end
    row[x + 1] = v
  end
  img[y + 1] = row
end
for round = 1, 30 do
  img = blur(img)
  if round % 5 == 0 then
    local t, c = sums(img)
    print(string.format("round %d: sum %d check %d", round, t, c))
  end
end
