-- Crossword filling: random grids with black squares get a word list made
-- of their own hidden answers, near misses and random words; the filler
-- fills the grid again from the empty grid, slot by slot, always taking
-- the slot with the fewest words that still fit, and backtracking.

local LETTERS = "eeeeeeeeaaaaaaiiiiiooooonnnnnrrrrrsssssttttttllllddddcccuuummmpppgghhbbyfwkv"

local seed = 1
local function rand_int(n)
  seed = seed * 16807 % 2147483647
  return seed % n
end

local function random_letter()
  local i = rand_int(#LETTERS) + 1
  return LETTERS:sub(i, i)
end

-- Runs of three or more open squares, across and then down.
local function find_slots(grid, w)
  local h = math.floor(#grid / w)
  local slots = {}
  for r = 0, h - 1 do
    local c = 0
    while c < w do
      local run = {}
      while c < w and grid[r * w + c + 1] ~= "#" do
        run[#run + 1] = r * w + c + 1
        c = c + 1
      end
      if #run >= 3 then slots[#slots + 1] = { cells = run, size = #run, across = true } end
      c = c + 1
    end
  end
  for c = 0, w - 1 do
    local r = 0
    while r < h do
      local run = {}
      while r < h and grid[r * w + c + 1] ~= "#" do
        run[#run + 1] = r * w + c + 1
        r = r + 1
      end
      if #run >= 3 then slots[#slots + 1] = { cells = run, size = #run, across = false } end
      r = r + 1
    end
  end
  return slots
end

local function word_at(grid, slot)
  local t = {}
  for i, cell in ipairs(slot.cells) do t[i] = grid[cell] end
  return table.concat(t)
end

local function add_word(words, seen, w)
  if not seen[w] then
    seen[w] = true
    local list = words[#w]
    list[#list + 1] = w
  end
end

local function make_puzzle(width, blocks, extra)
  local size = width * width
  local grid = {}
  for i = 1, size do grid[i] = "." end
  for _ = 1, blocks do
    -- Black squares come in pairs, turned half a turn about the centre.
    local b = rand_int(size)
    grid[b + 1] = "#"
    grid[size - b] = "#"
  end
  local answer = {}
  for i = 1, size do
    if grid[i] == "#" then answer[i] = "#" else answer[i] = random_letter() end
  end
  local slots = find_slots(grid, width)
  local words, seen = {}, {}
  for n = 0, width do words[n] = {} end
  for s = 1, #slots do add_word(words, seen, word_at(answer, slots[s])) end
  -- Near misses of every answer, then random words of every length used.
  for s = 1, #slots do
    local w = word_at(answer, slots[s])
    for _ = 1, extra do
      local p = rand_int(#w)
      local near = w:sub(1, p) .. random_letter() .. w:sub(p + 2)
      local q = rand_int(#w)
      near = near:sub(1, q) .. random_letter() .. near:sub(q + 2)
      add_word(words, seen, near)
      local letters = {}
      for j = 1, #w do letters[j] = random_letter() end
      add_word(words, seen, table.concat(letters))
    end
  end
  -- Shuffle each length's list, so the answers are not tried first.
  for n = 0, width do
    local list = words[n]
    for k = #list, 2, -1 do
      local r = rand_int(k) + 1
      list[k], list[r] = list[r], list[k]
    end
  end
  return { grid = grid, width = width, slots = slots, words = words, answer = answer }
end

local function fits(word, pattern)
  for i = 1, #word do
    local c = pattern:sub(i, i)
    if c ~= "." and c ~= word:sub(i, i) then return false end
  end
  return true
end

local nodes = 0

-- true, or false and why at a dead end or past the node limit; the grid
-- is filled in place and left as it was on failure.
local function fill(p, grid, used, limit)
  nodes = nodes + 1
  if nodes > limit then return false, "gave up" end
  local best, best_words = nil, nil
  for s = 1, #p.slots do
    local slot = p.slots[s]
    local pattern = word_at(grid, slot)
    local list = p.words[slot.size]
    if not pattern:find(".", 1, true) then
      -- Filled by the words across it: it must be a word too.
      local known = false
      for _, w in ipairs(list) do
        if w == pattern then known = true; break end
      end
      if not known then return false, "dead end" end
    else
      local fitting = {}
      for _, w in ipairs(list) do
        if fits(w, pattern) and not used[w] then fitting[#fitting + 1] = w end
      end
      if #fitting == 0 then return false, "dead end" end
      if best == nil or #fitting < #best_words then best, best_words = s, fitting end
    end
  end
  if best == nil then return true end
  local slot = p.slots[best]
  local ok, why = false, "dead end"
  for _, w in ipairs(best_words) do
    local old = {}
    for i, cell in ipairs(slot.cells) do
      old[i] = grid[cell]
      grid[cell] = w:sub(i, i)
    end
    used[w] = true
    ok, why = fill(p, grid, used, limit)
    used[w] = nil
    if ok then return true end
    for i, cell in ipairs(slot.cells) do grid[cell] = old[i] end
  end
  return false, why
end

local function show(grid, w)
  for r = 0, math.floor(#grid / w) - 1 do
    local t = {}
    for c = 1, w do t[c] = grid[r * w + c] end
    print("  " .. table.concat(t, " "))
  end
end

seed = 777
local puzzles, limit = 60, 4000
local solved, total_nodes = 0, 0
for k = 1, puzzles do
  local width = 7 + k % 3
  local p = make_puzzle(width, 4 + rand_int(5), 8)
  local count = 0
  for n = 0, width do count = count + #p.words[n] end
  nodes = 0
  local grid = {}
  for i = 1, #p.grid do grid[i] = p.grid[i] end
  local ok, why = fill(p, grid, {}, limit)
  total_nodes = total_nodes + nodes
  local line = string.format("puzzle %d: %dx%d, %d slots, %d words: ", k, width, width, #p.slots, count)
  if ok then
    local same = 0
    for i = 1, #grid do
      if grid[i] ~= "#" and grid[i] == p.answer[i] then same = same + 1 end
    end
    if k % 4 == 0 or k <= 2 then
      print(line .. "filled after " .. nodes .. " nodes, " .. same .. " squares as hidden")
    end
    if k <= 2 then show(grid, width) end
    solved = solved + 1
  else
    print(line .. why .. " after " .. nodes .. " nodes")
  end
end
print("filled " .. solved .. " of " .. puzzles .. " in " .. total_nodes .. " nodes")
