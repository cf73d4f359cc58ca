-- A grey picture of 384x288 levels kept as a list of rows, blurred thirty
-- times with a 3x3 box whose border is clamped, and turned a quarter after
-- every blur, alternately to the right and to the left. Odd blurs build
-- their rows with nested maps over the column and row numbers and read
-- each neighbour through px(img, x, y); even blurs read the three rows
-- once per y and clamp the columns into locals. A sum and a checksum
-- every three rounds.
local floor = math.floor

local function px(img, x, y)
  local h = #img
  local w = #img[1]
  local cx, cy
  if x < 0 then cx = 0 elseif x >= w then cx = w - 1 else cx = x end
  if y < 0 then cy = 0 elseif y >= h then cy = h - 1 else cy = y end
  return img[cy + 1][cx + 1]
end

local function numbers(n)
  local out = {}
  for i = 0, n - 1 do out[#out + 1] = i end
  return out
end

local function map(t, f)
  local out = {}
  for i = 1, #t do out[i] = f(t[i]) end
  return out
end

local function blur_map(img)
  local ys = numbers(#img)
  local xs = numbers(#img[1])
  return map(ys, function(y)
    return map(xs, function(x)
      return floor((px(img, x - 1, y - 1) + px(img, x, y - 1) + px(img, x + 1, y - 1)
        + px(img, x - 1, y) + px(img, x, y) + px(img, x + 1, y)
        + px(img, x - 1, y + 1) + px(img, x, y + 1) + px(img, x + 1, y + 1)) / 9)
    end)
  end)
end

local function blur_rows(img)
  local h = #img
  local w = #img[1]
  local out = {}
  for y = 0, h - 1 do
    local up = y > 0 and img[y] or img[1]
    local mid = img[y + 1]
    local down = y + 1 < h and img[y + 2] or img[h]
    local row = {}
    for x = 0, w - 1 do
      local l, r
      if x > 0 then l = x - 1 else l = 0 end
      if x + 1 < w then r = x + 1 else r = w - 1 end
      local s = up[l + 1] + up[x + 1] + up[r + 1]
      s = s + mid[l + 1] + mid[x + 1] + mid[r + 1]
      s = s + down[l + 1] + down[x + 1] + down[r + 1]
      row[#row + 1] = floor(s / 9)
    end
    out[#out + 1] = row
  end
  return out
end

local function turn(img, right)
  local h = #img
  local w = #img[1]
  if right then
    return map(numbers(w), function(i)
      return map(numbers(h), function(j) return img[h - j][i + 1] end)
    end)
  end
  return map(numbers(w), function(i)
    return map(numbers(h), function(j) return img[j + 1][w - i] end)
  end)
end

local function sums(img)
  local total, check = 0, 0
  for y = 0, #img - 1 do
    local row = img[y + 1]
    for x = 0, #row - 1 do
      local v = row[x + 1]
      total = total + v
      check = (check * 13 + v * (x + 3) + y) % 1000033
    end
  end
  return total, check
end

local img = {}
local seed = 99991
for y = 0, 287 do
  local row = {}
  for x = 0, 383 do
    seed = (seed * 16807) % 2147483647
    local v = floor(seed / 4096) % 180
    if floor(x / 48) % 2 == floor(y / 36) % 2 then v = v + 75 end
    row[#row + 1] = v
  end
  img[#img + 1] = row
end
for round = 1, 30 do
  if round % 2 == 1 then img = blur_map(img) else img = blur_rows(img) end
  img = turn(img, round % 4 < 2)
  if round % 3 == 0 then
    local total, check = sums(img)
    print(string.format("round %d: %dx%d sum %d check %d", round, #img[1], #img, total, check))
  end
end
