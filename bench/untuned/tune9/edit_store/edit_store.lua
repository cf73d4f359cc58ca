-- A line editor with undo and redo whose document is a table keyed by
-- line number and whose stacks are tables; edits are tables with a kind.
local WORDS = {"alpha", "beta", "gamma", "delta", "omega", "river", "stone", "cloud",
               "ember", "frost", "maple", "cedar", "lumen", "orbit", "pixel", "quartz"}
local STEPS = 200000

local function nxt(s) return (s * 16807) % 2147483647 end

local store = {count = 0}
local lines = {}
local undo, redo = {}, {}

local function get_line(i) return lines[i] or "" end

local function insert_line(at, text)
  local n = store.count
  for i = n, at + 1, -1 do lines[i] = lines[i - 1] end
  lines[at] = text
  store.count = n + 1
end

local function delete_line(at)
  local n = store.count
  for i = at, n - 2 do lines[i] = lines[i + 1] end
  lines[n - 1] = nil
  store.count = n - 1
end

local function apply(e)
  local k = e.kind
  if k == "set" then lines[e.at] = e.b
  elseif k == "insert" then insert_line(e.at, e.a)
  elseif k == "delete" then delete_line(e.at)
  elseif k == "join" then lines[e.at] = e.a .. " " .. e.b; delete_line(e.at + 1)
  elseif k == "split" then lines[e.at] = e.a; insert_line(e.at + 1, e.b)
  else for _, p in ipairs(e.parts) do apply(p) end end
end

local function edit(kind, at, a, b, parts) return {kind = kind, at = at, a = a, b = b, parts = parts} end

local function inverse(e)
  local k = e.kind
  if k == "set" then return edit("set", e.at, e.b, e.a, {}) end
  if k == "insert" then return edit("delete", e.at, e.a, "", {}) end
  if k == "delete" then return edit("insert", e.at, e.a, "", {}) end
  if k == "join" then return edit("split", e.at, e.a, e.b, {}) end
  if k == "split" then return edit("join", e.at, e.a, e.b, {}) end
  local parts = {}
  for i = #e.parts, 1, -1 do parts[#parts + 1] = inverse(e.parts[i]) end
  return edit("group", 0, "", "", parts)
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

local seed = 777
local original = {}
while store.count < 300 do
  seed = nxt(seed)
  local n_words = 4 + seed % 6
  local words = {}
  for k = 1, n_words do
    seed = nxt(seed)
    words[k] = WORDS[seed % #WORDS + 1]
  end
  local text = table.concat(words, " ")
  original[#original + 1] = text
  insert_line(store.count, text)
end
local edits = 0
for step = 1, STEPS do
  seed = nxt(seed)
  local r = seed % 100
  local n = store.count
  local e = nil
  if r < 30 then
    seed = nxt(seed)
    local at = seed % n
    local words = split(get_line(at))
    seed = nxt(seed)
    local k = seed % #words
    seed = nxt(seed)
    words[k + 1] = WORDS[seed % #WORDS + 1]
    e = edit("set", at, get_line(at), table.concat(words, " "), {})
  elseif r < 38 then
    if n < 450 then
      seed = nxt(seed)
      local at = seed % (n + 1)
      seed = nxt(seed)
      local n_words = 3 + seed % 4
      local words = {}
      for k = 1, n_words do
        seed = nxt(seed)
        words[k] = WORDS[seed % #WORDS + 1]
      end
      e = edit("insert", at, table.concat(words, " "), "", {})
    end
  elseif r < 46 then
    if n > 250 then
      seed = nxt(seed)
      local at = seed % n
      e = edit("delete", at, get_line(at), "", {})
    end
  elseif r < 53 then
    if n > 250 then
      seed = nxt(seed)
      local at = seed % (n - 1)
      e = edit("join", at, get_line(at), get_line(at + 1), {})
    end
  elseif r < 60 then
    seed = nxt(seed)
    local at = seed % n
    local line = get_line(at)
    if n < 450 and string.find(line, " ", 1, true) then
      local words = split(line)
      seed = nxt(seed)
      local k = 1 + seed % (#words - 1)
      local pos = 0
      for j = 1, k do pos = pos + #words[j] + 1 end
      e = edit("split", at, string.sub(line, 1, pos - 1), string.sub(line, pos + 1), {})
    end
  elseif r < 66 then
    seed = nxt(seed)
    local at = seed % n
    local line = get_line(at)
    e = edit("set", at, line, string.upper(string.sub(line, 1, 1)) .. string.sub(line, 2), {})
  elseif r < 70 then
    seed = nxt(seed)
    local from = WORDS[seed % #WORDS + 1]
    seed = nxt(seed)
    local to = WORDS[seed % #WORDS + 1]
    if from ~= to then
      local parts = {}
      for i = 0, n - 1 do
        local line = get_line(i)
        if string.find(line, from, 1, true) then
          parts[#parts + 1] = edit("set", i, line, (string.gsub(line, from, to)), {})
        end
      end
      if #parts > 0 then e = edit("group", 0, "", "", parts) end
    end
  elseif r < 86 then
    if #undo > 0 then
      local u = table.remove(undo)
      apply(inverse(u))
      redo[#redo + 1] = u
    end
  else
    if #redo > 0 then
      local u = table.remove(redo)
      apply(u)
      undo[#undo + 1] = u
    end
  end
  if e then
    apply(e)
    undo[#undo + 1] = e
    redo = {}
    edits = edits + 1
  end
  if step % 10000 == 0 then
    print("step " .. step .. ": " .. store.count .. " lines, " .. edits .. " edits, undo " .. #undo .. ", redo " .. #redo .. ": " .. get_line(seed % store.count))
  end
end
while #undo > 0 do apply(inverse(table.remove(undo))) end
local differ, chars = 0, 0
for i = 1, #original do
  if get_line(i - 1) ~= original[i] then differ = differ + 1 end
  chars = chars + #original[i]
end
print("undone: " .. store.count .. " lines (original " .. #original .. "), " .. differ .. " differ, " .. chars .. " characters")
