-- A line editor whose every edit keeps its inverse as a closure (the
-- same program as main.tovu).
local WORDS = {"alpha", "brook", "cedar", "delta", "ember", "fable", "grove", "harbor", "island", "juniper", "kettle", "lantern", "meadow", "nectar", "orchard", "pepper", "quartz", "river", "saddle", "timber", "umber", "velvet", "willow", "yonder", "zephyr", "the", "a", "of", "and", "to"}

local seed = 7
local function rand_int(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local function make_line()
  local n = 4 + rand_int(6)
  local words = {}
  for _ = 1, n do words[#words + 1] = WORDS[rand_int(#WORDS) + 1] end
  return table.concat(words, " ")
end

local function split(s)
  local out = {}
  for w in string.gmatch(s, "[^ ]+") do out[#out + 1] = w end
  return out
end

-- i is 0-based, as in the tovu program
local function set_line(lines, i, text)
  local old = lines[i + 1]
  lines[i + 1] = text
  return lines, function(ls) ls[i + 1] = old; return ls end, function(ls) ls[i + 1] = text; return ls end
end

local function replace_word(lines, i)
  local line = lines[i + 1]
  local words = split(line)
  local k = rand_int(#words)
  words[k + 1] = WORDS[rand_int(#WORDS) + 1]
  local text = table.concat(words, " ")
  lines[i + 1] = text
  return lines, function(ls) ls[i + 1] = line; return ls end, function(ls) ls[i + 1] = text; return ls end
end

local function capitalise(lines, i)
  local line = lines[i + 1]
  local words = split(line)
  local k = rand_int(#words)
  local w = words[k + 1]
  words[k + 1] = string.upper(string.sub(w, 1, 1)) .. string.sub(w, 2)
  local text = table.concat(words, " ")
  lines[i + 1] = text
  return lines, function(ls) ls[i + 1] = line; return ls end, function(ls) ls[i + 1] = text; return ls end
end

local function insert_line(lines, i, text)
  table.insert(lines, i + 1, text)
  return lines, function(ls) table.remove(ls, i + 1); return ls end,
    function(ls) table.insert(ls, i + 1, text); return ls end
end

local function delete_line(lines, i)
  local old = table.remove(lines, i + 1)
  return lines, function(ls) table.insert(ls, i + 1, old); return ls end,
    function(ls) table.remove(ls, i + 1); return ls end
end

local function join_lines(lines, i)
  local first, second = lines[i + 1], lines[i + 2]
  local both = first .. " " .. second
  lines[i + 1] = both
  table.remove(lines, i + 2)
  return lines, function(ls) ls[i + 1] = first; table.insert(ls, i + 2, second); return ls end,
    function(ls) ls[i + 1] = both; table.remove(ls, i + 2); return ls end
end

local function split_line(lines, i)
  local line = lines[i + 1]
  local words = split(line)
  if #words < 2 then return set_line(lines, i, line) end
  local at = 1 + rand_int(#words - 1)
  local head, tail = {}, {}
  for k = 1, #words do
    if k - 1 < at then head[#head + 1] = words[k] else tail[#tail + 1] = words[k] end
  end
  local a, b = table.concat(head, " "), table.concat(tail, " ")
  lines[i + 1] = a
  table.insert(lines, i + 2, b)
  return lines, function(ls) table.remove(ls, i + 2); ls[i + 1] = line; return ls end,
    function(ls) ls[i + 1] = a; table.insert(ls, i + 2, b); return ls end
end

local function replace_all(lines, w, nw)
  local undos, redos = {}, {}
  for i = 0, #lines - 1 do
    local line = lines[i + 1]
    if string.find(line, w, 1, true) then
      local u, r
      lines, u, r = set_line(lines, i, (string.gsub(line, w, nw)))
      undos[#undos + 1] = u
      redos[#redos + 1] = r
    end
  end
  return lines, function(ls) for k = #undos, 1, -1 do ls = undos[k](ls) end return ls end,
    function(ls) for k = 1, #redos do ls = redos[k](ls) end return ls end
end

local function edit(lines)
  local n = #lines
  local kind = rand_int(20)
  local i = rand_int(n)
  if kind < 6 then return replace_word(lines, i) end
  if kind < 9 then return capitalise(lines, i) end
  if kind < 11 then
    if n < 420 then return insert_line(lines, i, make_line()) end
    return delete_line(lines, i)
  end
  if kind < 13 then
    if n > 260 then return delete_line(lines, i) end
    return insert_line(lines, i, make_line())
  end
  if kind < 15 then
    if i + 1 < n then return join_lines(lines, i) end
    return capitalise(lines, i)
  end
  if kind < 18 then return split_line(lines, i) end
  if kind < 19 then return set_line(lines, i, make_line()) end
  local w = WORDS[rand_int(25) + 1]
  local nw = WORDS[rand_int(25) + 1]
  return replace_all(lines, w, nw)
end

local function total_chars(lines)
  local t = 0
  for k = 1, #lines do t = t + #lines[k] end
  return t
end

local function same_lines(a, b)
  if #a ~= #b then return false end
  for k = 1, #a do if a[k] ~= b[k] then return false end end
  return true
end

local lines = {}
for _ = 1, 340 do lines[#lines + 1] = make_line() end
local original = {}
for k = 1, #lines do original[k] = lines[k] end
local undo, redo = {}, {}
local utop, rtop = 0, 0
for step = 1, 200000 do
  local roll = rand_int(100)
  if roll < 12 and utop > 0 then
    local e = undo[utop]
    utop = utop - 1
    lines = e.undo(lines)
    rtop = rtop + 1
    redo[rtop] = e
  elseif roll < 18 and rtop > 0 then
    local e = redo[rtop]
    rtop = rtop - 1
    lines = e.redo(lines)
    utop = utop + 1
    undo[utop] = e
  else
    local u, r
    lines, u, r = edit(lines)
    utop = utop + 1
    undo[utop] = {undo = u, redo = r}
    rtop = 0
  end
  if step % 20000 == 0 then
    print(string.format("step %d: %d lines, %d chars, undo %d, redo %d", step, #lines, total_chars(lines), utop, rtop))
    print("  " .. lines[step % #lines + 1])
  end
end
while utop > 0 do
  local e = undo[utop]
  utop = utop - 1
  lines = e.undo(lines)
end
print(string.format("undone: %d lines, %d chars, same as the start: %s", #lines, total_chars(lines), tostring(same_lines(lines, original))))
