-- Chord naming with a key-value table as the program's dictionary: the
-- chord types kept under their names, chords written as texts of note
-- names, tallies and the key's histogram counted under keys built from
-- texts, and the random generator's state under "rng".

local NOTES = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}
local TYPE_KEYS = {"maj", "m", "dim", "aug", "sus2", "sus4", "7", "maj7", "m7", "m7b5", "dim7", "6"}
local MAJOR = {0, 2, 4, 5, 7, 9, 11}

local store = {}
local function st_set(k, v) store[k] = v end
local function st_get(k, d) local v = store[k]; if v == nil then return d or 0 end; return v end
local function st_add(k, n) local v = (store[k] or 0) + n; store[k] = v; return v end

local function setup()
  st_set("type:maj", {0, 4, 7})
  st_set("type:m", {0, 3, 7})
  st_set("type:dim", {0, 3, 6})
  st_set("type:aug", {0, 4, 8})
  st_set("type:sus2", {0, 2, 7})
  st_set("type:sus4", {0, 5, 7})
  st_set("type:7", {0, 4, 7, 10})
  st_set("type:maj7", {0, 4, 7, 11})
  st_set("type:m7", {0, 3, 7, 10})
  st_set("type:m7b5", {0, 3, 6, 10})
  st_set("type:dim7", {0, 3, 6, 9})
  st_set("type:6", {0, 4, 7, 9})
  st_set("degree:0", {"maj", "maj7", "6", "sus2", "sus4"})
  st_set("degree:1", {"m", "m7", "sus2", "sus4"})
  st_set("degree:2", {"m", "m7"})
  st_set("degree:3", {"maj", "maj7", "6", "sus2", "sus4", "aug"})
  st_set("degree:4", {"maj", "7", "sus2", "sus4"})
  st_set("degree:5", {"m", "m7", "dim7"})
  st_set("degree:6", {"dim", "m7b5"})
  st_set("rng", 20270104)
end

local function random(n)
  local s = (st_get("rng") * 16807) % 2147483647
  st_set("rng", s)
  return s % n
end

local function note_index(name)
  for i = 0, 11 do
    if NOTES[i + 1] == name then return i end
  end
  return -1
end

local function split(text, sep)
  local out = {}
  for piece in string.gmatch(text, "[^" .. sep .. "]+") do out[#out + 1] = piece end
  return out
end

local function map(xs, f)
  local out = {}
  for i, x in ipairs(xs) do out[i] = f(x) end
  return out
end

local function build_chord(root, type_key, inversion)
  local steps = st_get("type:" .. type_key)
  local lower, upper = "", ""
  for i = 0, #steps - 1 do
    local name = NOTES[(root + steps[i + 1]) % 12 + 1]
    if i < inversion then
      if upper == "" then upper = name else upper = upper .. " " .. name end
    else
      if lower == "" then lower = name else lower = lower .. " " .. name end
    end
  end
  if upper == "" then return lower end
  return lower .. " " .. upper
end

local function has(xs, v)
  for _, x in ipairs(xs) do
    if x == v then return true end
  end
  return false
end

local function name_chord(chord)
  local names = split(chord, " ")
  local pcs = map(names, note_index)
  local bass = pcs[1]
  local best, best_score = "", -100
  local shapes = map(TYPE_KEYS, function(k) return st_get("type:" .. k) end)
  for r = 0, 11 do
    for t = 0, 11 do
      local steps = shapes[t + 1]
      local hit = 0
      if #steps == #pcs and has(pcs, r) then
        for _, s in ipairs(steps) do
          if has(pcs, (r + s) % 12) then hit = hit + 1 end
        end
      end
      local score = hit * 3 - (#steps - hit) * 2 - (#pcs - hit) * 2
      if r == bass then score = score + 1 end
      -- A root that is no note of the chord never names it.
      if score > best_score and has(pcs, r) then
        best_score = score
        local suffix = TYPE_KEYS[t + 1]
        if suffix == "maj" then suffix = "" end
        best = NOTES[r + 1] .. suffix
        if r ~= bass then best = best .. "/" .. NOTES[bass + 1] end
      end
    end
  end
  return best
end

local function guess_key(chords)
  for k = 0, 11 do st_set("hist:" .. tostring(k), 0) end
  for _, c in ipairs(chords) do
    for _, n in ipairs(split(c, " ")) do
      st_add("hist:" .. tostring(note_index(n)), 1)
    end
  end
  local best, best_score = 0, -1
  for k = 0, 11 do
    local score = 0
    for d = 1, 7 do
      score = score + st_get("hist:" .. tostring((k + MAJOR[d]) % 12))
    end
    if score > best_score then best, best_score = k, score end
  end
  return best
end

local function transpose_chord(chord, shift)
  return table.concat(map(split(chord, " "), function(n) return NOTES[(note_index(n) + shift) % 12 + 1] end), " ")
end

local function kind_of(name)
  local body = split(name, "/")[1]
  local rest
  if #body > 1 and string.sub(body, 2, 2) == "#" then rest = string.sub(body, 3) else rest = string.sub(body, 2) end
  if rest == "" then return "maj" end
  return rest
end

setup()
for p = 0, 6999 do
  local key = random(12)
  local chords = {}
  while #chords < 8 do
    local degree = random(7)
    local choices = st_get("degree:" .. tostring(degree))
    local type_key = choices[random(#choices) + 1]
    local steps = st_get("type:" .. type_key)
    chords[#chords + 1] = build_chord((key + MAJOR[degree + 1]) % 12, type_key, random(#steps))
  end
  local names = map(chords, name_chord)
  local guess = guess_key(chords)
  if guess == key then st_add("keys right", 1) end
  local shift = random(11) + 1
  local moved = map(chords, function(c) return transpose_chord(c, shift) end)
  local names2 = map(moved, name_chord)
  if guess_key(moved) == (guess + shift) % 12 then st_add("moved keys right", 1) end
  for i = 1, 8 do
    local kind = kind_of(names[i])
    st_add("count:" .. kind, 1)
    if kind_of(names2[i]) == kind then st_add("same types", 1) end
    st_add("name chars", #names[i] + #names2[i])
  end
  if p % 700 == 0 then
    print(tostring(p) .. " key " .. NOTES[key + 1] .. " guessed " .. NOTES[guess + 1] .. ": " .. table.concat(names, " ") .. " | +" .. tostring(shift) .. " " .. table.concat(names2, " "))
  end
end
print("types " .. table.concat(map(TYPE_KEYS, function(t) return tostring(st_get("count:" .. t, 0)) end), " "))
print("keys right " .. tostring(st_get("keys right", 0)) .. " moved keys right " .. tostring(st_get("moved keys right", 0)) .. " same types " .. tostring(st_get("same types", 0)) .. " name chars " .. tostring(st_get("name chars", 0)))
print("seed " .. tostring(st_get("rng")))
