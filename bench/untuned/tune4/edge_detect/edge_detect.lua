-- A grey picture (whole levels 0 to 255) kept as a list of rows. Every
-- pass runs a Sobel filter over it (edges clamped to the border), keeps
-- the strong edges as white, blurs that with a 3x3 box, then turns the
-- picture: a transpose on odd passes, a left-right mirror on even ones.
-- Each pass prints how many pixels were edges and a checksum of the rows.
local function fmt(x) return string.format("%d", x) end

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_picture(w, h, seed)
  local img = {}
  local s = seed
  for y = 0, h - 1 do
    local row = {}
    for x = 0, w - 1 do
      s = next_seed(s)
      local v = s % 40
      local dx = x - math.floor(w / 2)
      local dy = y - math.floor(h / 2)
      if dx * dx + dy * dy < math.floor(h / 3) * math.floor(h / 3) then v = v + 150 end
      if math.floor(x / 16) % 2 == 0 and 2 * y > h then v = v + 60 end
      row[x + 1] = math.min(v, 255)
    end
    img[y + 1] = row
  end
  return img
end

local function sobel(img, w, h, limit)
  local out = {}
  local count = 0
  for y = 1, h do
    local up = img[math.max(y - 1, 1)]
    local mid = img[y]
    local down = img[math.min(y + 1, h)]
    local row = {}
    for x = 1, w do
      local l = math.max(x - 1, 1)
      local r = math.min(x + 1, w)
      local gx = up[r] + 2 * mid[r] + down[r] - up[l] - 2 * mid[l] - down[l]
      local gy = down[l] + 2 * down[x] + down[r] - up[l] - 2 * up[x] - up[r]
      local g = math.abs(gx) + math.abs(gy)
      if g > limit then
        row[#row + 1] = 255
        count = count + 1
      else
        row[#row + 1] = math.floor(img[y][x] / 4)
      end
    end
    out[#out + 1] = row
  end
  return out, count
end

local function box(img, w, h)
  local out = {}
  for y = 1, h do
    local row = {}
    for x = 1, w do
      local sum = 0
      for dy = -1, 1 do
        local yy = y + dy
        if yy < 1 then yy = 1 end
        if yy > h then yy = h end
        for dx = -1, 1 do
          sum = sum + img[yy][math.min(math.max(x + dx, 1), w)]
        end
      end
      row[#row + 1] = math.floor(sum / 9)
    end
    out[#out + 1] = row
  end
  return out
end

local function transpose(img, w, h)
  local out = {}
  for x = 1, w do
    local row = {}
    for y = 1, h do row[#row + 1] = img[y][x] end
    out[#out + 1] = row
  end
  return out
end

local function mirror(img, w, h)
  local out = {}
  for y = 1, h do
    local src = img[y]
    local row = {}
    for x = w, 1, -1 do row[#row + 1] = src[x] end
    out[#out + 1] = row
  end
  return out
end

local function checksum(img, w, h)
  local check = 0
  for y = 1, h do
    local row = img[y]
    for x = 1, w do check = (check * 31 + row[x] + (y - 1)) % 1000003 end
  end
  return check
end

local w, h = 256, 192
local img = make_picture(w, h, 2027)
for pass = 1, 40 do
  local edged, count = sobel(img, w, h, 90 + pass * 5)
  img = box(edged, w, h)
  if pass % 2 == 1 then
    img = transpose(img, w, h)
    w, h = h, w
  else
    img = mirror(img, w, h)
  end
  print("pass " .. fmt(pass) .. " edges " .. fmt(count) .. " size " .. fmt(w) .. "x" .. fmt(h) .. " checksum " .. fmt(checksum(img, w, h)))
end
