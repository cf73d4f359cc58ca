-- A line editor with undo and redo: the document a table of lines made
-- anew by every edit, every edit a table naming its kind, with its
-- inverse made by a helper; a replace-all is a group of line edits.
local WORDS = {"north", "south", "lamp", "table", "window", "garden", "paper", "silver",
               "copper", "willow", "harbor", "candle", "meadow", "thunder", "velvet", "anchor"}
local NW = #WORDS
local STEPS = 200000

local function nxt(s) return (s * 48271) % 2147483647 end

local function words_line(seed, count)
  local ws = {}
  for j = 0, count - 1 do ws[j + 1] = WORDS[(math.floor(seed / (j + 1)) + j * 7) % NW + 1] end
  return table.concat(ws, " ")
end

local function split(s)
  local out, pos = {}, 1
  while true do
    local i = string.find(s, " ", pos, true)
    if not i then out[#out + 1] = string.sub(s, pos); return out end
    out[#out + 1] = string.sub(s, pos, i - 1)
    pos = i + 1
  end
end

local function copy_set(doc, at, t)
  local out = {}
  for j = 1, #doc do out[j] = doc[j] end
  out[at + 1] = t
  return out
end

local function insert_at(doc, at, t)
  local out, n = {}, #doc
  for j = 0, n do
    if j < at then out[j + 1] = doc[j + 1] elseif j == at then out[j + 1] = t else out[j + 1] = doc[j] end
  end
  return out
end

local function delete_at(doc, at)
  local out, n = {}, #doc
  for j = 0, n - 2 do
    if j < at then out[j + 1] = doc[j + 1] else out[j + 1] = doc[j + 2] end
  end
  return out
end

local function Edit(kind, at, a, b, parts) return {kind = kind, at = at, a = a, b = b, parts = parts} end

local apply
apply = function(doc, e)
  local k = e.kind
  if k == "set" then doc[e.at + 1] = e.b; return doc end
  if k == "ins" then return insert_at(doc, e.at, e.a) end
  if k == "del" then return delete_at(doc, e.at) end
  if k == "join" then doc[e.at + 1] = e.a .. " " .. e.b; return delete_at(doc, e.at + 1) end
  if k == "split" then doc[e.at + 1] = e.a; return insert_at(doc, e.at + 1, e.b) end
  for i = 1, #e.parts do doc = apply(doc, e.parts[i]) end
  return doc
end

local function inverse(e)
  local k = e.kind
  if k == "set" then return Edit("set", e.at, e.b, e.a, {}) end
  if k == "ins" then return Edit("del", e.at, e.a, "", {}) end
  if k == "del" then return Edit("ins", e.at, e.a, "", {}) end
  if k == "join" then return Edit("split", e.at, e.a, e.b, {}) end
  if k == "split" then return Edit("join", e.at, e.a, e.b, {}) end
  local n, out = #e.parts, {}
  for j = 1, n do out[j] = inverse(e.parts[n + 1 - j]) end
  return Edit("group", 0, "", "", out)
end

local function capital(t) return string.upper(string.sub(t, 1, 1)) .. string.sub(t, 2) end

local seed = 777
local doc = {}
while #doc < 320 do
  seed = nxt(seed)
  doc[#doc + 1] = words_line(seed, 3 + seed % 5)
end
local original = {}
for i = 1, #doc do original[i] = doc[i] end
local undo, utop, redo, rtop = {}, 0, {}, 0
local edits, undos = 0, 0
for step = 1, STEPS do
  seed = nxt(seed)
  local r = seed % 20
  local n = #doc
  seed = nxt(seed)
  local at = seed % n
  local e = nil
  if r < 6 then
    local ws = split(doc[at + 1])
    local k = math.floor(seed / 7) % #ws
    local w = WORDS[math.floor(seed / 131) % NW + 1]
    local nw = {}
    for j = 0, #ws - 1 do if j == k then nw[j + 1] = w else nw[j + 1] = ws[j + 1] end end
    e = Edit("set", at, doc[at + 1], table.concat(nw, " "), {})
  elseif r < 8 then
    if n < 420 then e = Edit("ins", at, words_line(seed, 2 + seed % 4), "", {}) end
  elseif r < 10 then
    if n > 240 then e = Edit("del", at, doc[at + 1], "", {}) end
  elseif r < 11 then
    if n > 240 and at + 1 < n then e = Edit("join", at, doc[at + 1], doc[at + 2], {}) end
  elseif r < 12 then
    local ws = split(doc[at + 1])
    if n < 420 and #ws >= 2 then
      local k = 1 + math.floor(seed / 11) % (#ws - 1)
      local left, right = {}, {}
      for j = 1, k do left[j] = ws[j] end
      for j = k + 1, #ws do right[#right + 1] = ws[j] end
      e = Edit("split", at, table.concat(left, " "), table.concat(right, " "), {})
    end
  elseif r < 13 then
    e = Edit("set", at, doc[at + 1], capital(doc[at + 1]), {})
  elseif r < 14 then
    local from = WORDS[math.floor(seed / 13) % NW + 1]
    local to = WORDS[math.floor(seed / 1009) % NW + 1]
    if from ~= to then
      local parts = {}
      for i = 0, n - 1 do
        local line = doc[i + 1]
        if string.find(line, from, 1, true) then
          parts[#parts + 1] = Edit("set", i, line, (string.gsub(line, from, to)), {})
        end
      end
      if #parts > 0 then e = Edit("group", 0, "", "", parts) end
    end
  elseif r < 18 then
    if utop > 0 then
      local back = undo[utop]
      utop = utop - 1
      doc = apply(doc, inverse(back))
      rtop = rtop + 1
      redo[rtop] = back
      undos = undos + 1
    end
  else
    if rtop > 0 then
      local again = redo[rtop]
      rtop = rtop - 1
      doc = apply(doc, again)
      utop = utop + 1
      undo[utop] = again
    end
  end
  if e then
    doc = apply(doc, e)
    utop = utop + 1
    undo[utop] = e
    rtop = 0
    edits = edits + 1
  end
  if step % 20000 == 0 then
    print(string.format("step %d: %d lines, %d edits, %d undos, undo %d, redo %d: %s", step, #doc, edits, undos, utop, rtop, doc[seed % #doc + 1]))
  end
end
while utop > 0 do
  doc = apply(doc, inverse(undo[utop]))
  utop = utop - 1
end
local differ = 0
for i = 1, #original do
  if i > #doc or doc[i] ~= original[i] then differ = differ + 1 end
end
print(string.format("undone: %d lines (original %d), %d differ, same length %s", #doc, #original, differ, tostring(#doc == #original)))
