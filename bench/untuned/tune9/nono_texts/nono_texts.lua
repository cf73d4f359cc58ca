-- Nonogram line solving with every line a text: "#" filled, "." empty and
-- "?" not known. A line's placements are texts built by recursion from
-- repeated pieces joined together, each checked against the known cells;
-- the cells all fitting placements share are kept. Columns are read into
-- texts and written back row by row, and the sweeps go on until one
-- changes nothing.

local function fits_known(line, cand)
  local i = 1
  local good = true
  while good and i <= #cand do
    local known = line:sub(i, i)
    if known ~= "?" and known ~= cand:sub(i, i) then good = false end
    i = i + 1
  end
  return good
end

local function place(line, clues, k, prefix, found)
  local n = #line
  if k == #clues then
    local cand = prefix .. string.rep(".", n - #prefix)
    if fits_known(line, cand) then found[#found + 1] = cand end
    return found
  end
  local need = 0
  for j = k + 2, #clues do need = need + clues[j] + 1 end
  local gap = 0
  while #prefix + gap + clues[k + 1] + need <= n do
    local piece = prefix .. string.rep(".", gap) .. string.rep("#", clues[k + 1])
    if k + 1 < #clues then piece = piece .. "." end
    if fits_known(line, piece) then
      found = place(line, clues, k + 1, piece, found)
    end
    gap = gap + 1
  end
  return found
end

local function settle(line, clues)
  local ways = place(line, clues, 0, "", {})
  if #ways == 0 then return line end
  local out = ""
  for i = 1, #line do
    local c = ways[1]:sub(i, i)
    for w = 2, #ways do
      if ways[w]:sub(i, i) ~= c then c = "?" end
    end
    out = out .. c
  end
  return out
end

local function column(rows, c)
  local parts = {}
  for i, r in ipairs(rows) do parts[i] = r:sub(c + 1, c + 1) end
  return table.concat(parts, "")
end

local function with_char(t, i, ch)
  return t:sub(1, i) .. ch .. t:sub(i + 2)
end

local function clues_of(line)
  local out = {}
  local run = 0
  for ch in line:gmatch(".") do
    if ch == "#" then run = run + 1
    else
      if run > 0 then out[#out + 1] = run end
      run = 0
    end
  end
  if run > 0 then out[#out + 1] = run end
  return out
end

local function next_seed(s) return (s * 48271) % 2147483647 end

local function picture(seed, size)
  local rows = {}
  local s = seed
  for r = 1, size do
    local row = ""
    for c = 1, size do
      s = next_seed(s)
      row = row .. ((s % 10 < 6) and "#" or ".")
    end
    rows[r] = row
  end
  return rows
end

local function solve(rclues, cclues)
  local size = #rclues
  local grid = {}
  for r = 1, size do grid[r] = string.rep("?", size) end
  local sweeps = 0
  local changed = true
  while changed do
    changed = false
    sweeps = sweeps + 1
    for r = 1, size do
      local row = settle(grid[r], rclues[r])
      if row ~= grid[r] then
        grid[r] = row
        changed = true
      end
    end
    for c = 0, size - 1 do
      local col = column(grid, c)
      local done = settle(col, cclues[c + 1])
      if done ~= col then
        for r = 1, size do
          grid[r] = with_char(grid[r], c, done:sub(r, r))
        end
        changed = true
      end
    end
  end
  return grid, sweeps
end

local size = 20
local total = 0
local open_cells = 0
for p = 0, 29 do
  local pic = picture(1000 + p * 37, size)
  local rclues, cclues = {}, {}
  for r = 1, size do rclues[r] = clues_of(pic[r]) end
  for c = 0, size - 1 do cclues[c + 1] = clues_of(column(pic, c)) end
  local grid, sweeps = solve(rclues, cclues)
  local left = 0
  for q = 1, size do
    local _, n = grid[q]:gsub("%?", "")
    left = left + n
  end
  total = total + sweeps
  open_cells = open_cells + left
  print("picture " .. p .. ": " .. sweeps .. " sweeps, " .. left .. " open, first row " .. grid[1])
end
print("sweeps " .. total .. ", open cells " .. open_cells)
