-- Small crosswords filled by backtracking, one text per row, words as
-- lists of letters matched against a slot's pattern text.
local seed = 1
local function rand(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local LETTERS = "etaoinsrhdlcum"
local function letter(k) return LETTERS:sub(k + 1, k + 1) end

local function random_letters(size)
  local w = {}
  for i = 1, size do w[i] = letter(rand(14)) end
  return w
end

local function make_grid(size, blacks)
  local cells = {}
  for i = 1, size * size do cells[i] = "." end
  for _ = 1, blacks do
    local at = rand(size * size)
    cells[at + 1] = "#"
    cells[size * size - at] = "#"
  end
  local grid = {}
  for r = 0, size - 1 do
    local parts = {}
    for c = 0, size - 1 do parts[c + 1] = cells[r * size + c + 1] end
    grid[r + 1] = table.concat(parts)
  end
  return grid
end

local function at(grid, r, c) return grid[r + 1]:sub(c + 1, c + 1) end

local function find_slots(grid)
  local n = #grid
  local slots = {}
  for r = 0, n - 1 do
    for c = 0, n - 1 do
      if at(grid, r, c) ~= "#" then
        if c == 0 or at(grid, r, c - 1) == "#" then
          local e = c
          while e < n and at(grid, r, e) ~= "#" do e = e + 1 end
          if e - c >= 3 then slots[#slots + 1] = { row = r, col = c, down = false, size = e - c } end
        end
        if r == 0 or at(grid, r - 1, c) == "#" then
          local e = r
          while e < n and at(grid, e, c) ~= "#" do e = e + 1 end
          if e - r >= 3 then slots[#slots + 1] = { row = r, col = c, down = true, size = e - r } end
        end
      end
    end
  end
  return slots
end

local function pattern(grid, s)
  local p = ""
  for i = 0, s.size - 1 do
    if s.down then p = p .. at(grid, s.row + i, s.col)
    else p = p .. at(grid, s.row, s.col + i) end
  end
  return p
end

local function matches(p, w)
  if #w ~= #p then return false end
  for i = 1, #p do
    local ch = p:sub(i, i)
    if ch ~= "." and ch ~= w[i] then return false end
  end
  return true
end

local function set_cell(grid, r, c, ch)
  local out = {}
  for i = 1, #grid do out[i] = grid[i] end
  local row = grid[r + 1]
  out[r + 1] = row:sub(1, c) .. ch .. row:sub(c + 2)
  return out
end

local function place(grid, s, w)
  local out = grid
  for i = 0, s.size - 1 do
    if s.down then out = set_cell(out, s.row + i, s.col, w[i + 1])
    else out = set_cell(out, s.row, s.col + i, w[i + 1]) end
  end
  return out
end

local function count_matches(p, words)
  local n = 0
  for k = 1, #words do
    if matches(p, words[k]) then n = n + 1 end
  end
  return n
end

local nodes = 0
local function solve(grid, slots, words, budget)
  if nodes >= budget then return nil end
  nodes = nodes + 1
  local best, best_count, best_p = -1, 1000000, ""
  for k = 1, #slots do
    local p = pattern(grid, slots[k])
    if p:find(".", 1, true) then
      local c = count_matches(p, words)
      if c < best_count then best, best_count, best_p = k, c, p end
    end
  end
  if best < 0 then return grid end
  if best_count == 0 then return nil end
  for i = 1, #words do
    if matches(best_p, words[i]) then
      local got = solve(place(grid, slots[best], words[i]), slots, words, budget)
      if got then return got end
    end
  end
  return nil
end

local function checksum(grid)
  local h = 0
  local alphabet = LETTERS .. "#."
  for r = 1, #grid do
    for c = 1, #grid[r] do
      local ch = grid[r]:sub(c, c)
      local pos = alphabet:find(ch, 1, true) - 1
      h = (h * 37 + pos + 1) % 1000003
    end
  end
  return h
end

seed = 4242
local filled, total_nodes = 0, 0
for g = 0, 39 do
  local size = 7 + g % 3
  local grid = make_grid(size, 3 + g % 4)
  local slots = find_slots(grid)
  local answer = grid
  for k = 1, #slots do
    local s = slots[k]
    local p = pattern(answer, s)
    local w = random_letters(s.size)
    for i = 1, s.size do
      local ch = p:sub(i, i)
      if ch ~= "." then w[i] = ch end
    end
    answer = place(answer, s, w)
  end
  local words = {}
  for k = 1, #slots do
    local p = pattern(answer, slots[k])
    local w = {}
    for i = 1, #p do w[i] = p:sub(i, i) end
    for _ = 1, 5 do
      words[#words + 1] = random_letters(#p)
      local near = {}
      for i = 1, #w do near[i] = w[i] end
      local at_ = rand(#p)
      near[at_ + 1] = letter(rand(14))
      words[#words + 1] = near
    end
    words[#words + 1] = w
  end
  nodes = 0
  local got = solve(grid, slots, words, 3000)
  total_nodes = total_nodes + nodes
  if not got then
    if g % 4 == 0 then print("grid " .. g .. " size " .. size .. " slots " .. #slots .. " words " .. #words .. " gave up after " .. nodes) end
  else
    filled = filled + 1
    if g % 4 == 0 then print("grid " .. g .. " size " .. size .. " slots " .. #slots .. " words " .. #words .. " filled in " .. nodes .. " sum " .. checksum(got)) end
  end
end
print("filled " .. filled .. " nodes " .. total_nodes)
