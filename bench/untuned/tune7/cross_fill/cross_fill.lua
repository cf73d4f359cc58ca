-- Small crosswords filled by backtracking, fewest-fits slot first.
local seed = 1
local function rand(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local LETTERS = "aeioustrnlcdmpbg"

local function random_word(size)
  local parts = {}
  for i = 1, size do
    local k = rand(16)
    parts[i] = LETTERS:sub(k + 1, k + 1)
  end
  return table.concat(parts)
end

local function make_grid(size, blacks)
  local grid = {}
  for r = 1, size do
    local row = {}
    for c = 1, size do row[c] = "." end
    grid[r] = row
  end
  for _ = 1, blacks do
    local r = rand(size)
    local c = rand(size)
    grid[r + 1][c + 1] = "#"
    grid[size - r][size - c] = "#"
  end
  return grid
end

local function find_slots(grid)
  local n = #grid
  local slots = {}
  for r = 0, n - 1 do
    for c = 0, n - 1 do
      if grid[r + 1][c + 1] == "." then
        if c == 0 or grid[r + 1][c] == "#" then
          local e = c
          while e < n and grid[r + 1][e + 1] == "." do e = e + 1 end
          if e - c >= 3 then slots[#slots + 1] = { row = r, col = c, down = false, size = e - c } end
        end
        if r == 0 or grid[r][c + 1] == "#" then
          local e = r
          while e < n and grid[e + 1][c + 1] == "." do e = e + 1 end
          if e - r >= 3 then slots[#slots + 1] = { row = r, col = c, down = true, size = e - r } end
        end
      end
    end
  end
  return slots
end

local function cell(grid, s, i)
  if s.down then return grid[s.row + i + 1][s.col + 1] end
  return grid[s.row + 1][s.col + i + 1]
end

local function fits(grid, s, w)
  if #w ~= s.size then return false end
  for i = 0, s.size - 1 do
    local g = cell(grid, s, i)
    if g ~= "." and g ~= w:sub(i + 1, i + 1) then return false end
  end
  return true
end

local function copy_grid(grid)
  local out = {}
  for r = 1, #grid do
    local row = {}
    for c = 1, #grid[r] do row[c] = grid[r][c] end
    out[r] = row
  end
  return out
end

local function put(grid, s, w)
  local out = copy_grid(grid)
  for i = 0, s.size - 1 do
    local ch = w:sub(i + 1, i + 1)
    if s.down then out[s.row + i + 1][s.col + 1] = ch else out[s.row + 1][s.col + i + 1] = ch end
  end
  return out
end

local function open_cells(grid, s)
  local n = 0
  for i = 0, s.size - 1 do if cell(grid, s, i) == "." then n = n + 1 end end
  return n
end

local function count_fits(grid, s, words)
  local n = 0
  for _, w in ipairs(words) do if fits(grid, s, w) then n = n + 1 end end
  return n
end

local nodes = 0
local function fill(grid, slots, words, budget)
  if nodes >= budget then return nil end
  nodes = nodes + 1
  local best, best_count = -1, 1000000
  for k = 1, #slots do
    local s = slots[k]
    if open_cells(grid, s) > 0 then
      local c = count_fits(grid, s, words)
      if c < best_count then best, best_count = k, c end
    end
  end
  if best < 0 then return grid end
  if best_count == 0 then return nil end
  local s = slots[best]
  for i = 1, #words do
    local w = words[i]
    if fits(grid, s, w) then
      local got = fill(put(grid, s, w), slots, words, budget)
      if got then return got end
    end
  end
  return nil
end

local function checksum(grid)
  local h = 0
  local all = LETTERS .. "#."
  for r = 1, #grid do
    for c = 1, #grid[r] do
      local ch = grid[r][c]
      local pos = all:find(ch, 1, true) - 1
      h = (h * 31 + pos + 1) % 1000003
    end
  end
  return h
end

seed = 77
local filled, total_nodes = 0, 0
for g = 0, 359 do
  local size = 7 + g % 3
  local grid = make_grid(size, 4 + g % 5)
  local slots = find_slots(grid)
  local answer = grid
  for k = 1, #slots do
    local s = slots[k]
    local w = random_word(s.size)
    for i = 0, s.size - 1 do
      local ch = cell(answer, s, i)
      if ch ~= "." then w = w:sub(1, i) .. ch .. w:sub(i + 2) end
    end
    answer = put(answer, s, w)
  end
  local words = {}
  for k = 1, #slots do
    local s = slots[k]
    local parts = {}
    for i = 0, s.size - 1 do parts[#parts + 1] = cell(answer, s, i) end
    local w = table.concat(parts)
    words[#words + 1] = w
    for _ = 1, 6 do
      words[#words + 1] = random_word(s.size)
      local at = rand(s.size)
      local k = rand(16)
      words[#words + 1] = w:sub(1, at) .. LETTERS:sub(k + 1, k + 1) .. w:sub(at + 2)
    end
  end
  nodes = 0
  local got = fill(grid, slots, words, 4000)
  total_nodes = total_nodes + nodes
  if not got then
    if g % 20 == 0 then print(string.format("grid %d size %d slots %d words %d gave up after %d", g, size, #slots, #words, nodes)) end
  else
    filled = filled + 1
    if g % 20 == 0 then print(string.format("grid %d size %d slots %d words %d filled in %d sum %d", g, size, #slots, #words, nodes, checksum(got))) end
  end
end
print(string.format("filled %d nodes %d", filled, total_nodes))
