-- Chords as lists of pitch numbers: each turn folded into the classes
-- above its first note, written as a text of steps and looked for in a
-- table of shapes; names tallied in a table, read back by a fixed list.

local function Shape(name, code, size) return { name = name, code = code, size = size } end

local SHAPES = {
  Shape("", "0,4,7", 3),
  Shape("m", "0,3,7", 3),
  Shape("dim", "0,3,6", 3),
  Shape("aug", "0,4,8", 3),
  Shape("sus4", "0,5,7", 3),
  Shape("7", "0,4,7,10", 4),
  Shape("maj7", "0,4,7,11", 4),
  Shape("m7", "0,3,7,10", 4),
  Shape("m7b5", "0,3,6,10", 4),
  Shape("dim7", "0,3,6,9", 4),
  Shape("9", "0,2,4,7,10", 5),
  Shape("m9", "0,2,3,7,10", 5),
}
local STEPS = {
  {0, 4, 7}, {0, 3, 7}, {0, 3, 6}, {0, 4, 8}, {0, 5, 7},
  {0, 4, 7, 10}, {0, 4, 7, 11}, {0, 3, 7, 10}, {0, 3, 6, 10}, {0, 3, 6, 9},
  {0, 2, 4, 7, 10}, {0, 2, 3, 7, 10},
}
local NAMES = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"}
local REPORT = {"C", "Cm", "G7", "Dm7", "Fmaj7", "Bdim", "Bm7b5", "Eaug", "Asus4", "C9", "Am9", "F#dim7", "Eb", "Abmaj7", "C#m"}

local store = {}
local function st_set(k, v) store[k] = v end
local function st_add(k, v) store[k] = (store[k] or 0) + v end
local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end

local function rand(seed) return (seed * 48271) % 2147483647 end

local function turned(notes, k)
  local n = #notes
  local out = {}
  for i = 0, n - 1 do out[i + 1] = notes[(i + k) % n + 1] end
  return out
end

local function step_code(notes)
  local base = notes[1]
  local classes = {}
  for i, p in ipairs(notes) do classes[i] = (p - base + 120) % 12 end
  st_set("code", "")
  for c = 0, 11 do
    local found = false
    for _, x in ipairs(classes) do
      if x == c then found = true; break end
    end
    if found then
      if st_get("code", "") == "" then st_set("code", tostring(c)) else st_set("code", st_get("code", "") .. "," .. c) end
    end
  end
  return st_get("code", "")
end

local function name_of(notes)
  for k = 0, #notes - 1 do
    local t = turned(notes, k)
    local code = step_code(t)
    for _, s in ipairs(SHAPES) do
      if s.code == code then return NAMES[t[1] % 12 + 1] .. s.name end
    end
  end
  return "?"
end

local function voiced(root, steps, seed)
  local notes = {}
  for i, s in ipairs(steps) do notes[i] = 48 + root + s end
  local s = seed
  for i = 1, #notes do
    s = rand(s)
    if s % 3 == 0 then notes[i] = notes[i] + 12 end
    s = rand(s)
    local j = i + s % (#notes - i + 1)
    notes[i], notes[j] = notes[j], notes[i]
  end
  return notes, s
end

local seed = 99
local rounds = 240000
local lost = 0
for i = 0, rounds - 1 do
  seed = rand(seed)
  local root = seed % 12
  seed = rand(seed)
  local pick = seed % #STEPS
  local notes
  notes, seed = voiced(root, STEPS[pick + 1], seed)
  local name = name_of(notes)
  if name == "?" then lost = lost + 1 end
  st_add(name, 1)
  for _, p in ipairs(notes) do
    if p >= 60 then st_add("upper notes", 1) end
  end
  if i % 24000 == 0 then print("[" .. table.concat(notes, ", ") .. "] is " .. name) end
end
print("lost " .. lost .. ", upper notes " .. st_get("upper notes", 0))
for _, r in ipairs(REPORT) do print(r .. ": " .. st_get(r, 0)) end
for _, q in ipairs(SHAPES) do
  for _, n in ipairs(NAMES) do st_add("total", st_get(n .. q.name, 0)) end
end
print("named " .. st_get("total", 0))
