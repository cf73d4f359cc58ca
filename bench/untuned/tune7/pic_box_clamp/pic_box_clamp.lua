-- A grey picture of 384x288 levels kept as a list of rows. Thirty rounds:
-- each blurs it with a 3x3 box whose neighbours are found with a clamp
-- at the border, in loops over dy and dx, and every other round turns it
-- a quarter to the right into rows built by appending. A sum and a
-- checksum of the picture every five rounds.
local floor = math.floor

local function clamp(v, lo, hi)
  if v < lo then return lo elseif v > hi then return hi else return v end
end

local function blur(img)
  local h, w = #img, #img[1]
  local out = {}
  for y = 0, h - 1 do
    local row = {}
    for x = 0, w - 1 do
      local s = 0
      for dy = -1, 1 do
        local yy = clamp(y + dy, 0, h - 1)
        for dx = -1, 1 do
          s = s + img[yy + 1][clamp(x + dx, 0, w - 1) + 1]
        end
      end
      row[#row + 1] = floor(s / 9)
    end
    out[#out + 1] = row
  end
  return out
end

local function turn(img)
  local h, w = #img, #img[1]
  local out = {}
  for x = 0, w - 1 do
    local row = {}
    for y = h - 1, 0, -1 do row[#row + 1] = img[y + 1][x + 1] end
    out[#out + 1] = row
  end
  return out
end

local function sums(img)
  local total, check = 0, 0
  for y = 0, #img - 1 do
    local row = img[y + 1]
    for x = 0, #row - 1 do
      total = total + row[x + 1]
      check = (check * 7 + row[x + 1] * (y + 1) + x) % 999979
    end
  end
  return total, check
end

local img = {}
local seed = 31337
for y = 0, 287 do
  local row = {}
  for x = 0, 383 do
    seed = (seed * 16807) % 2147483647
    local v = seed % 200
    if (x + y) % 64 < 8 then v = v + 55 end
    row[#row + 1] = v
  end
  img[#img + 1] = row
end
for round = 1, 30 do
  img = blur(img)
  if round % 2 == 0 then img = turn(img) end
  if round % 5 == 0 then
    local total, check = sums(img)
    print(string.format("round %d: %dx%d sum %d check %d", round, #img[1], #img, total, check))
  end
end
