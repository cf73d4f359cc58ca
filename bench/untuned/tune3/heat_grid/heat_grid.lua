-- Heat spreading over a metal plate kept in a flat list of reals, row
-- after row (the cell at x, y is at y * w + x, 0-based, plus one). A few
-- hot and cold spots are held at their temperature; every pass smooths
-- each cell with its eight neighbours (weights 1 2 1 / 2 4 2 / 1 2 1,
-- edges clamped to the border). Every few passes the plate is copied into
-- a list of rows, blurred once more with a 3x3 box, and summed and rounded
-- into a checksum; at the end a coarse picture of the plate is printed.

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_plate(w, h)
  local cells = {}
  for i = 1, w * h do cells[i] = 20 end
  return cells
end

local function make_spots(w, h, count, seed)
  local spots = {}
  local s = seed
  for _ = 1, count do
    s = next_seed(s)
    local x = s % w
    s = next_seed(s)
    local y = s % h
    s = next_seed(s)
    local t = 0
    if s % 2 == 0 then t = 100 + (s % 400) / 4 end
    spots[#spots + 1] = y * w + x
    spots[#spots + 1] = t
  end
  return spots
end

local function hold(cells, spots)
  for k = 1, #spots, 2 do cells[spots[k] + 1] = spots[k + 1] end
  return cells
end

local function smooth(cells, w, h)
  local out = {}
  local n = 0
  for y = 0, h - 1 do
    local up = math.max(y - 1, 0) * w + 1
    local mid = y * w + 1
    local down = math.min(y + 1, h - 1) * w + 1
    for x = 0, w - 1 do
      local l = math.max(x - 1, 0)
      local r = math.min(x + 1, w - 1)
      local sum = cells[up + l] + 2 * cells[up + x] + cells[up + r]
      sum = sum + 2 * cells[mid + l] + 4 * cells[mid + x] + 2 * cells[mid + r]
      sum = sum + cells[down + l] + 2 * cells[down + x] + cells[down + r]
      n = n + 1
      out[n] = sum / 16
    end
  end
  return out
end

local function to_rows(cells, w, h)
  local rows = {}
  for y = 0, h - 1 do
    local row = {}
    for x = 0, w - 1 do row[x + 1] = cells[y * w + x + 1] end
    rows[y + 1] = row
  end
  return rows
end

-- Halves away from zero, as the checksum wants.
local function round(v)
  if v >= 0 then return math.floor(v + 0.5) end
  return -math.floor(-v + 0.5)
end

local function box_checksum(rows, w, h)
  local check, total = 0, 0
  for y = 0, h - 1 do
    local a = rows[math.max(y - 1, 0) + 1]
    local b = rows[y + 1]
    local c = rows[math.min(y + 1, h - 1) + 1]
    for x = 1, w do
      local l = math.max(x - 1, 1)
      local r = math.min(x + 1, w)
      local v = (a[l] + a[x] + a[r] + b[l] + b[x] + b[r] + c[l] + c[x] + c[r]) / 9
      total = total + v
      check = (check * 31 + round(v * 10)) % 1000003
    end
  end
  return total, check
end

local w, h = 200, 150
local spots = make_spots(w, h, 40, 4242)
local cells = hold(make_plate(w, h), spots)
for pass = 1, 400 do
  cells = hold(smooth(cells, w, h), spots)
  if pass % 40 == 0 then
    local total, check = box_checksum(to_rows(cells, w, h), w, h)
    print(string.format("pass %d total %.6f checksum %d", pass, total, check))
  end
end
local shades = " .:-=+*#%@"
for y = 0, h - 1, 8 do
  local parts = {}
  for x = 0, w - 1, 4 do
    local q = math.max(0, math.min(9, math.floor((cells[y * w + x + 1] - 10) / 10)))
    parts[#parts + 1] = shades:sub(q + 1, q + 1)
  end
  print("|" .. table.concat(parts) .. "|")
end
