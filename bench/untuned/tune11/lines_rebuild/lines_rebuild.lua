-- A line editor that builds a new document for every edit (the same
-- program as main.tovu).
local WORDS = {"alpha", "brook", "cedar", "delta", "ember", "fable", "grove", "harbor", "island", "juniper", "kettle", "lantern", "meadow", "nectar", "orchard", "pepper", "quartz", "river", "saddle", "timber", "umber", "velvet", "willow", "yonder", "zephyr"}

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_line(seed)
  local words = {}
  local s = seed
  local n = 5 + s % 6
  for _ = 1, n do
    s = next_seed(s)
    words[#words + 1] = WORDS[s % #WORDS + 1]
  end
  return table.concat(words, " ")
end

-- 0-based positions, as in the tovu program
local function slice(xs, from, to)
  local out = {}
  for k = from, to - 1 do out[#out + 1] = xs[k + 1] end
  return out
end

local function insert_at(xs, at, line)
  local out = {}
  for k = 0, #xs - 1 do
    if k == at then out[#out + 1] = line end
    out[#out + 1] = xs[k + 1]
  end
  if at >= #xs then out[#out + 1] = line end
  return out
end

local function list_cat(a, b)
  local out = {}
  for i = 1, #a do out[#out + 1] = a[i] end
  for i = 1, #b do out[#out + 1] = b[i] end
  return out
end

local function remove_at(xs, at) return list_cat(slice(xs, 0, at), slice(xs, at + 1, #xs)) end

local function move_line(xs, from, to)
  local rest = remove_at(xs, from)
  local line = xs[from + 1]
  local out = {}
  for k = 0, #xs - 1 do
    if k < to then out[k + 1] = rest[k + 1] elseif k == to then out[k + 1] = line else out[k + 1] = rest[k] end
  end
  return out
end

local function checksum(lines)
  local t = 0
  for k = 0, #lines - 1 do t = (t * 31 + #lines[k + 1] + k) % 1000003 end
  return t
end

local seed = 42
local doc = {}
while #doc < 360 do
  seed = next_seed(seed)
  doc[#doc + 1] = make_line(seed)
end
local undo, redo = {}, {}
local edits, undone = 0, 0
for _ = 1, 140000 do
  seed = next_seed(seed)
  local kind = seed % 10
  seed = next_seed(seed)
  local at = seed % #doc
  if kind < 3 then
    undo[#undo + 1] = doc
    redo = {}
    seed = next_seed(seed)
    doc = insert_at(doc, at, make_line(seed))
    edits = edits + 1
  elseif kind < 6 then
    if #doc > 300 then
      undo[#undo + 1] = doc
      redo = {}
      doc = remove_at(doc, at)
      edits = edits + 1
    end
  elseif kind < 8 then
    undo[#undo + 1] = doc
    redo = {}
    seed = next_seed(seed)
    doc = move_line(doc, at, seed % #doc)
    edits = edits + 1
  elseif kind < 9 then
    if #undo > 0 then
      redo[#redo + 1] = doc
      doc = undo[#undo]
      undo = slice(undo, 0, #undo - 1)
      undone = undone + 1
    end
  else
    if #redo > 0 then
      undo[#undo + 1] = doc
      doc = redo[#redo]
      redo = slice(redo, 0, #redo - 1)
    end
  end
  if #undo > 40 then undo = slice(undo, 20, #undo) end
end
print("edits " .. edits .. ", undone " .. undone)
print("lines " .. #doc .. ", checksum " .. checksum(doc))
print("first: " .. doc[1])
print("last: " .. doc[#doc])
