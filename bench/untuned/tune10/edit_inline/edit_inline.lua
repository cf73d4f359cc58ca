-- A line editor written in one loop, each edit's undo and redo closures
-- kept in a history with a cursor (the same program as main.tovu).
local WORDS = {"north", "south", "river", "stone", "maple", "cloud", "ember", "frost", "grain", "honey", "ivory", "jewel", "koala", "lemon", "mango", "noble", "ocean", "pearl", "quill", "raven"}

local function next_seed(s) return (s * 16807) % 2147483647 end

-- i is 0-based, as in the tovu program
local function put_in(xs, i, v) table.insert(xs, i + 1, v); return xs end
local function take_out(xs, i) table.remove(xs, i + 1); return xs end

local function line_of(seed, n)
  local words = {}
  local s = seed
  for _ = 1, n do
    s = next_seed(s)
    words[#words + 1] = WORDS[s % #WORDS + 1]
  end
  return table.concat(words, " ")
end

local function split(s)
  local out = {}
  for w in string.gmatch(s, "[^ ]+") do out[#out + 1] = w end
  return out
end

local function upper_first(w) return string.upper(string.sub(w, 1, 1)) .. string.sub(w, 2) end

local lines = {}
local seed = 11
for _ = 1, 330 do
  seed = next_seed(seed)
  lines[#lines + 1] = line_of(seed, 3 + seed % 7)
end
local first = {}
for k = 1, #lines do first[k] = lines[k] end
local undo, fwd = {}, {}
local utop, rtop = 0, 0
for step = 1, 200000 do
  seed = next_seed(seed)
  local roll = seed % 100
  seed = next_seed(seed)
  local i = seed % #lines
  local old = lines[i + 1]
  if roll < 10 and utop > 0 then
    utop = utop - 1
    lines = undo[utop + 1](lines)
    rtop = rtop + 1
  elseif roll < 15 and rtop > 0 then
    rtop = rtop - 1
    lines = fwd[utop + 1](lines)
    utop = utop + 1
  elseif roll < 45 then
    local words = split(old)
    words[seed % #words + 1] = WORDS[math.floor(seed / 7) % #WORDS + 1]
    local text = table.concat(words, " ")
    lines[i + 1] = text
    undo[utop + 1] = function(ls) ls[i + 1] = old; return ls end
    fwd[utop + 1] = function(ls) ls[i + 1] = text; return ls end
    utop = utop + 1
    rtop = 0
  elseif roll < 60 then
    local words = split(old)
    local w = seed % #words + 1
    words[w] = upper_first(words[w])
    local text = table.concat(words, " ")
    lines[i + 1] = text
    undo[utop + 1] = function(ls) ls[i + 1] = old; return ls end
    fwd[utop + 1] = function(ls) ls[i + 1] = text; return ls end
    utop = utop + 1
    rtop = 0
  elseif roll < 72 and #lines < 400 then
    local text = line_of(seed, 4)
    lines = put_in(lines, i, text)
    undo[utop + 1] = function(ls) return take_out(ls, i) end
    fwd[utop + 1] = function(ls) return put_in(ls, i, text) end
    utop = utop + 1
    rtop = 0
  elseif roll < 84 and #lines > 250 then
    lines = take_out(lines, i)
    undo[utop + 1] = function(ls) return put_in(ls, i, old) end
    fwd[utop + 1] = function(ls) return take_out(ls, i) end
    utop = utop + 1
    rtop = 0
  elseif i + 1 < #lines and #lines > 250 and #old < 60 then
    local second = lines[i + 2]
    local both = old .. " " .. second
    lines[i + 1] = both
    lines = take_out(lines, i + 1)
    undo[utop + 1] = function(ls) ls[i + 1] = old; return put_in(ls, i + 1, second) end
    fwd[utop + 1] = function(ls) ls[i + 1] = both; return take_out(ls, i + 1) end
    utop = utop + 1
    rtop = 0
  end
  if step % 25000 == 0 then
    print(string.format("step %d: %d lines, undo %d, redo %d", step, #lines, utop, rtop))
    print("  " .. lines[i + 1])
  end
end
while utop > 0 do
  utop = utop - 1
  lines = undo[utop + 1](lines)
end
local same = #lines == #first
for k = 1, #lines do if lines[k] ~= first[k] then same = false end end
print(string.format("all undone: %d lines, the first text again: %s", #lines, tostring(same)))
