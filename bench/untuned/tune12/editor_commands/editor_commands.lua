-- A line editor driven by commands written as text (the same program as
-- main.tovu; positions are 0-based, as there).
local WORDS = {"account", "balance", "cabinet", "drawer", "evening", "feather", "garden", "harvest", "iceberg", "journal", "kitchen", "ladder", "mirror", "needle", "orbit", "parcel", "quiver", "ribbon", "signal", "thimble", "uplands", "voyage", "window", "yellow", "zenith"}

local function next_seed(s) return (s * 48271) % 2147483647 end

local function make_line(seed)
  local want = 30 + seed % 51
  local s = seed
  local line = WORDS[s % #WORDS + 1]
  while #line < want do
    s = next_seed(s)
    line = line .. " " .. WORDS[s % #WORDS + 1]
  end
  return string.sub(line, 1, want)
end

local function lines_between(doc, from, to)
  local out = {}
  for k = from, to - 1 do out[#out + 1] = doc[k + 1] end
  return out
end

local function list_cat(a, b)
  local out = {}
  for i = 1, #a do out[#out + 1] = a[i] end
  for i = 1, #b do out[#out + 1] = b[i] end
  return out
end

local function replace_all(t, from, to)
  local out, pos = {}, 1
  while true do
    local a, b = string.find(t, from, pos, true)
    if not a then break end
    out[#out + 1] = string.sub(t, pos, a - 1)
    out[#out + 1] = to
    pos = b + 1
  end
  out[#out + 1] = string.sub(t, pos)
  return table.concat(out)
end

local function apply(doc, cmd)
  local op = string.sub(cmd, 1, 1)
  local rest = string.sub(cmd, 3)
  local sp = string.find(rest, " ", 1, true)
  local at, text
  if sp then
    at = tonumber(string.sub(rest, 1, sp - 1)); text = string.sub(rest, sp + 1)
  else
    at = tonumber(rest); text = ""
  end
  if op == "i" then
    local head = lines_between(doc, 0, at); head[#head + 1] = text
    return list_cat(head, lines_between(doc, at, #doc))
  elseif op == "d" then
    return list_cat(lines_between(doc, 0, at), lines_between(doc, at + 1, #doc))
  elseif op == "r" then
    local head = lines_between(doc, 0, at); head[#head + 1] = text
    return list_cat(head, lines_between(doc, at + 1, #doc))
  else
    local sp2 = string.find(text, " ", 1, true)
    local changed = replace_all(doc[at + 1], string.sub(text, 1, sp2 - 1), string.sub(text, sp2 + 1))
    local head = lines_between(doc, 0, at); head[#head + 1] = changed
    return list_cat(head, lines_between(doc, at + 1, #doc))
  end
end

local function checksum(doc)
  local t = 0
  for k = 0, #doc - 1 do t = (t * 31 + #doc[k + 1] * 7 + k) % 1000003 end
  return t
end

local seed = 7
local doc = {}
while #doc < 300 do
  seed = next_seed(seed)
  doc[#doc + 1] = make_line(seed)
end
local undo, redo = {}, {}
local applied, undone, redone = 0, 0, 0
for _ = 1, 150000 do
  seed = next_seed(seed)
  local pick = seed % 20
  seed = next_seed(seed)
  local at = seed % #doc
  local cmd
  if pick < 4 then
    seed = next_seed(seed)
    cmd = "i " .. at .. " " .. make_line(seed)
  elseif pick < 9 then
    if #doc > 250 then cmd = "d " .. at else cmd = "r " .. at .. " " .. make_line(seed) end
  elseif pick < 13 then
    seed = next_seed(seed)
    cmd = "r " .. at .. " " .. make_line(seed)
  elseif pick < 16 then
    seed = next_seed(seed)
    local other = next_seed(seed)
    cmd = "s " .. at .. " " .. WORDS[seed % #WORDS + 1] .. " " .. WORDS[other % #WORDS + 1]
  elseif pick < 18 then
    cmd = "u"
  else
    cmd = "y"
  end
  if cmd == "u" then
    if #undo > 0 then
      redo[#redo + 1] = doc
      doc = undo[#undo]
      undo = lines_between(undo, 0, #undo - 1)
      undone = undone + 1
    end
  elseif cmd == "y" then
    if #redo > 0 then
      undo[#undo + 1] = doc
      doc = redo[#redo]
      redo = lines_between(redo, 0, #redo - 1)
      redone = redone + 1
    end
  else
    undo[#undo + 1] = doc
    redo = {}
    doc = apply(doc, cmd)
    applied = applied + 1
  end
  if #undo > 60 then undo = lines_between(undo, 30, #undo) end
end
print("applied " .. applied .. ", undone " .. undone .. ", redone " .. redone)
print("lines " .. #doc .. ", checksum " .. checksum(doc))
print("first: " .. doc[1])
print("line 150: " .. doc[151])
print("last: " .. doc[#doc])
