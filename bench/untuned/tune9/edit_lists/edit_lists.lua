-- A line editor with undo and redo: the document a table of lines,
-- every edit a table that knows how to undo itself, the stacks tables.
local WORDS = {"alpha", "beta", "gamma", "delta", "omega", "river", "stone", "cloud",
               "ember", "frost", "maple", "cedar", "lumen", "orbit", "pixel", "quartz"}
local STEPS = 300000

local function nxt(s) return (s * 16807) % 2147483647 end

local function split(s)
  local out, pos = {}, 1
  while true do
    local i = string.find(s, " ", pos, true)
    if not i then out[#out + 1] = string.sub(s, pos); return out end
    out[#out + 1] = string.sub(s, pos, i - 1)
    pos = i + 1
  end
end

local function make_line(seed, count)
  local words = {}
  for i = 1, count do
    seed = nxt(seed)
    words[i] = WORDS[seed % #WORDS + 1]
  end
  return table.concat(words, " "), seed
end

local function apply(lines, e)
  local k = e.k
  if k == "set" then lines[e.at + 1] = e.b
  elseif k == "ins" then table.insert(lines, e.at + 1, e.a)
  elseif k == "del" then table.remove(lines, e.at + 1)
  elseif k == "join" then lines[e.at + 1] = e.a .. " " .. e.b; table.remove(lines, e.at + 2)
  elseif k == "split" then lines[e.at + 1] = e.a; table.insert(lines, e.at + 2, e.b)
  else for i = 1, #e.es do apply(lines, e.es[i]) end end
end

local function inverse(e)
  local k = e.k
  if k == "set" then return {k = "set", at = e.at, a = e.b, b = e.a}
  elseif k == "ins" then return {k = "del", at = e.at, a = e.a}
  elseif k == "del" then return {k = "ins", at = e.at, a = e.a}
  elseif k == "join" then return {k = "split", at = e.at, a = e.a, b = e.b}
  elseif k == "split" then return {k = "join", at = e.at, a = e.a, b = e.b}
  else
    local out = {}
    for i = #e.es, 1, -1 do out[#out + 1] = inverse(e.es[i]) end
    return {k = "group", es = out}
  end
end

local seed = 4242
local doc = {}
while #doc < 300 do
  seed = nxt(seed)
  local line
  line, seed = make_line(seed, 4 + seed % 6)
  doc[#doc + 1] = line
end
local original = {}
for i = 1, #doc do original[i] = doc[i] end
local undo, redo = {}, {}
local edits = 0
for step = 1, STEPS do
  seed = nxt(seed)
  local r = seed % 100
  local n = #doc
  local e = nil
  if r < 30 then
    seed = nxt(seed)
    local at = seed % n
    local words = split(doc[at + 1])
    seed = nxt(seed)
    local k = seed % #words
    seed = nxt(seed)
    words[k + 1] = WORDS[seed % #WORDS + 1]
    e = {k = "set", at = at, a = doc[at + 1], b = table.concat(words, " ")}
  elseif r < 38 then
    if n < 450 then
      seed = nxt(seed)
      local at = seed % (n + 1)
      seed = nxt(seed)
      local line
      line, seed = make_line(seed, 3 + seed % 4)
      e = {k = "ins", at = at, a = line}
    end
  elseif r < 46 then
    if n > 250 then
      seed = nxt(seed)
      local at = seed % n
      e = {k = "del", at = at, a = doc[at + 1]}
    end
  elseif r < 53 then
    if n > 250 then
      seed = nxt(seed)
      local at = seed % (n - 1)
      e = {k = "join", at = at, a = doc[at + 1], b = doc[at + 2]}
    end
  elseif r < 60 then
    seed = nxt(seed)
    local at = seed % n
    local words = split(doc[at + 1])
    if n < 450 and #words >= 2 then
      seed = nxt(seed)
      local k = 1 + seed % (#words - 1)
      local first = table.concat(words, " ", 1, k)
      local second = table.concat(words, " ", k + 1, #words)
      e = {k = "split", at = at, a = first, b = second}
    end
  elseif r < 66 then
    seed = nxt(seed)
    local at = seed % n
    local line = doc[at + 1]
    e = {k = "set", at = at, a = line, b = string.upper(string.sub(line, 1, 1)) .. string.sub(line, 2)}
  elseif r < 70 then
    seed = nxt(seed)
    local from = WORDS[seed % #WORDS + 1]
    seed = nxt(seed)
    local to = WORDS[seed % #WORDS + 1]
    if from ~= to then
      local es = {}
      for i = 1, n do
        if string.find(doc[i], from, 1, true) then
          es[#es + 1] = {k = "set", at = i - 1, a = doc[i], b = (string.gsub(doc[i], from, to))}
        end
      end
      if #es > 0 then e = {k = "group", es = es} end
    end
  elseif r < 86 then
    if #undo > 0 then
      local back = table.remove(undo)
      apply(doc, inverse(back))
      redo[#redo + 1] = back
    end
  else
    if #redo > 0 then
      local again = table.remove(redo)
      apply(doc, again)
      undo[#undo + 1] = again
    end
  end
  if e then
    apply(doc, e)
    undo[#undo + 1] = e
    redo = {}
    edits = edits + 1
  end
  if step % 10000 == 0 then
    print(string.format("step %d: %d lines, %d edits, undo %d, redo %d: %s", step, #doc, edits, #undo, #redo, doc[seed % #doc + 1]))
  end
end
while #undo > 0 do apply(doc, inverse(table.remove(undo))) end
local differ, chars = 0, 0
for i = 1, #original do
  if i > #doc or doc[i] ~= original[i] then differ = differ + 1 end
  chars = chars + #original[i]
end
print(string.format("undone: %d lines (original %d), %d differ, %d characters", #doc, #original, differ, chars))
