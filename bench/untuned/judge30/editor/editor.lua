-- A line editor with undo and redo: a script of random edits (replace a
-- word, insert, delete, join and split lines, capitalise, replace all)
-- runs on a document; every edit keeps its inverse, so undo and redo can
-- walk back and forth, and at the end everything is undone.

local WORDS = {"the", "river", "stone", "bridge", "over", "quiet", "north", "light",
  "harbour", "window", "paper", "garden", "under", "winter", "market", "little",
  "morning", "engine", "silver", "road", "lantern", "field", "across", "mill",
  "orchard", "tower", "and", "slow", "green", "rain", "people", "station",
  "copper", "letters", "behind", "island", "evening", "wheel", "salt", "song"}
local MOD = 1000000007

local seed = 2024
local function rnd(n)
  seed = (seed * 48271) % 2147483647
  return seed % n
end

local function word() return WORDS[rnd(#WORDS) + 1] end

local function make_line()
  local n = 4 + rnd(9)
  local ws = {}
  for i = 1, n do ws[i] = word() end
  return table.concat(ws, " ")
end

local function find0(s, w)
  return (s:find(w, 1, true) or 0) - 1
end

-- Applies an edit to the buffer (lines numbered from 0); gives the edit
-- that undoes it.
local function apply(buf, e)
  local op, i = e.op, e.i
  if op == "insert" then
    table.insert(buf, i + 1, e.text)
    return {op = "delete", i = i}
  elseif op == "delete" then
    local t = table.remove(buf, i + 1)
    return {op = "insert", i = i, text = t}
  elseif op == "set" then
    local old = buf[i + 1]
    buf[i + 1] = e.text
    return {op = "set", i = i, text = old}
  elseif op == "join" then
    local a = buf[i + 1]
    local b = table.remove(buf, i + 2)
    buf[i + 1] = a .. " " .. b
    return {op = "split", i = i, col = #a}
  elseif op == "split" then
    local line = buf[i + 1]
    buf[i + 1] = line:sub(1, e.col)
    table.insert(buf, i + 2, line:sub(e.col + 2))
    return {op = "join", i = i}
  else
    local inv = {}
    for k, sub in ipairs(e.edits) do inv[k] = apply(buf, sub) end
    local back = {}
    for k = #inv, 1, -1 do back[#back + 1] = inv[k] end
    return {op = "group", edits = back}
  end
end

local function split_point(line)
  local words = {}
  for w in line:gmatch("[^ ]+") do words[#words + 1] = w end
  if #words < 2 then return -1 end
  local j = 1 + rnd(#words - 1)
  return #table.concat(words, " ", 1, j)
end

local function replace_all(buf, a, b)
  local es = {}
  for i, line in ipairs(buf) do
    if line:find(a, 1, true) then
      es[#es + 1] = {op = "set", i = i - 1, text = (line:gsub(a, b))}
    end
  end
  return {op = "group", edits = es}
end

local function checksum(buf)
  local sum, chars = 0, 0
  for i, line in ipairs(buf) do
    chars = chars + #line
    sum = (sum * 31 + i * #line + find0(line, "e") + 1) % MOD
  end
  return chars, sum
end

local function count_with(buf, w)
  local n = 0
  for _, line in ipairs(buf) do
    if line:find(w, 1, true) then n = n + 1 end
  end
  return n
end

-- One random edit for the buffer, or nil when the dice find nothing to do.
local function next_edit(buf, r)
  local n = #buf
  if r < 25 then
    local i = rnd(n)
    local a = word()
    if not buf[i + 1]:find(a, 1, true) then return nil end
    local b = word()
    return {op = "set", i = i, text = (buf[i + 1]:gsub(a, b))}
  elseif r < 37 then
    -- The document is kept to about 400 lines.
    if n >= 400 then return {op = "delete", i = rnd(n)} end
    local i = rnd(n + 1)
    return {op = "insert", i = i, text = make_line()}
  elseif r < 47 then
    if n < 2 then return nil end
    return {op = "delete", i = rnd(n)}
  elseif r < 55 then
    if n < 2 then return nil end
    return {op = "join", i = rnd(n - 1)}
  elseif r < 63 then
    local i = rnd(n)
    local col = split_point(buf[i + 1])
    if col < 0 then return nil end
    return {op = "split", i = i, col = col}
  elseif r < 68 then
    local i = rnd(n)
    local line = buf[i + 1]
    return {op = "set", i = i, text = line:sub(1, 1):upper() .. line:sub(2)}
  end
  local a = word()
  local b = word()
  return replace_all(buf, a, b)
end

local buf = {}
for i = 1, 300 do buf[i] = make_line() end
local original = {}
for i, line in ipairs(buf) do original[i] = line end
local undo, redo = {}, {}
local edits, misses, undos, redos = 0, 0, 0, 0
for step = 1, 200000 do
  local r = rnd(100)
  if r < 72 then
    local e = next_edit(buf, r)
    if e == nil then
      misses = misses + 1
    else
      undo[#undo + 1] = apply(buf, e)
      redo = {}
      edits = edits + 1
    end
  elseif r < 88 then
    if #undo > 0 then
      local e = table.remove(undo)
      redo[#redo + 1] = apply(buf, e)
      undos = undos + 1
    end
  else
    if #redo > 0 then
      local e = table.remove(redo)
      undo[#undo + 1] = apply(buf, e)
      redos = redos + 1
    end
  end
  if step % 10000 == 0 then
    local chars, sum = checksum(buf)
    local w = WORDS[math.floor(step / 10000) % #WORDS + 1]
    print(string.format("step %d lines=%d chars=%d undo=%d redo=%d with_%s=%d check=%d",
      step, #buf, chars, #undo, #redo, w, count_with(buf, w), sum))
  end
end
print(string.format("edits=%d misses=%d undos=%d redos=%d", edits, misses, undos, redos))
print("first line: " .. buf[1])
print("last line: " .. buf[#buf])
while #undo > 0 do
  apply(buf, table.remove(undo))
end
local same = 0
for i = 1, math.min(#buf, #original) do
  if buf[i] == original[i] then same = same + 1 end
end
local chars, sum = checksum(buf)
print(string.format("undone all: lines=%d same=%d of %d chars=%d check=%d seed=%d",
  #buf, same, #original, chars, sum, seed))
