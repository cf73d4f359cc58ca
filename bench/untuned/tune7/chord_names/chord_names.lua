-- Random chord progressions named against a table of chord shapes (see main.tovu).
local NOTES = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"}
local SHAPES = {
  {name = "", steps = {0, 4, 7}},
  {name = "m", steps = {0, 3, 7}},
  {name = "dim", steps = {0, 3, 6}},
  {name = "aug", steps = {0, 4, 8}},
  {name = "sus2", steps = {0, 2, 7}},
  {name = "sus4", steps = {0, 5, 7}},
  {name = "7", steps = {0, 4, 7, 10}},
  {name = "maj7", steps = {0, 4, 7, 11}},
  {name = "m7", steps = {0, 3, 7, 10}},
  {name = "m7b5", steps = {0, 3, 6, 10}},
  {name = "dim7", steps = {0, 3, 6, 9}},
  {name = "6", steps = {0, 4, 7, 9}},
  {name = "m6", steps = {0, 3, 7, 9}},
  {name = "add9", steps = {0, 2, 4, 7}},
}
local store = {}

local function rand(n)
  local s = ((store.rng or 1) * 48271) % 2147483647
  store.rng = s
  return s % n
end

local function sorted(xs)
  local out = {}
  for i = 1, #xs do
    local v = xs[i]
    local nx = {}
    local placed = false
    for j = 1, #out do
      if not placed and v < out[j] then nx[#nx + 1] = v; placed = true end
      nx[#nx + 1] = out[j]
    end
    if not placed then nx[#nx + 1] = v end
    out = nx
  end
  return out
end

local function same(a, b)
  if #a ~= #b then return false end
  for i = 1, #a do if a[i] ~= b[i] then return false end end
  return true
end

local function voice(root, shape, inv)
  local steps = shape.steps
  local n = #steps
  local notes = {}
  for k = 0, n - 1 do notes[#notes + 1] = (root + steps[(k + inv) % n + 1]) % 12 end
  return notes
end

local function name_of(notes)
  local pcs = sorted(notes)
  local bass = notes[1]
  for c = 1, #pcs do
    local r = pcs[c]
    local ivs = {}
    for k = 1, #pcs do ivs[#ivs + 1] = (pcs[k] - r + 12) % 12 end
    ivs = sorted(ivs)
    for s = 1, #SHAPES do
      if same(ivs, SHAPES[s].steps) then
        local parts = {NOTES[r + 1], SHAPES[s].name}
        if bass ~= r then parts[#parts + 1] = "/"; parts[#parts + 1] = NOTES[bass + 1] end
        return {r, table.concat(parts, "")}
      end
    end
  end
  return {bass, "?"}
end

store.rng = 2027
local progressions = 7000
local motions = {}
for i = 0, 11 do motions[i] = 0 end
local seen = {}
local chords = 0
local steps6 = {5, 7, 2, 9, 3, 10}
for p = 0, progressions - 1 do
  local root = rand(12)
  local prev = -1
  local line = {}
  for c = 0, 3 do
    local shape = SHAPES[rand(#SHAPES) + 1]
    local inv = rand(#shape.steps)
    local named = name_of(voice(root, shape, inv))
    local nm = named[2]
    local key = "n:" .. nm
    if store[key] == nil then seen[#seen + 1] = nm end
    store[key] = (store[key] or 0) + 1
    if prev >= 0 then
      local m = (named[1] - prev + 12) % 12
      motions[m] = motions[m] + 1
    end
    prev = named[1]
    line[#line + 1] = nm
    chords = chords + 1
    root = (root + steps6[rand(6) + 1]) % 12
  end
  if p % 1000 == 0 then print(p .. ": " .. table.concat(line, " - ")) end
end
print("chords " .. chords)
print("distinct names " .. #seen)
local best, best_n = "", 0
for i = 1, #seen do
  local n = store["n:" .. seen[i]] or 0
  if n > best_n then best = seen[i]; best_n = n end
end
print("most common " .. best .. " " .. best_n)
local shown = {}
for s = 1, #SHAPES do
  local nm = "C" .. SHAPES[s].name
  shown[#shown + 1] = nm .. "=" .. (store["n:" .. nm] or 0)
end
print(table.concat(shown, " "))
for m = 0, 11 do print("motion " .. m .. " " .. motions[m]) end
print("rng " .. store.rng)
