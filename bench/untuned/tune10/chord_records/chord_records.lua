-- Progressions of eight chords in random keys, each chord a record of its
-- root, pitch classes and note names, named against a table of twelve
-- chord types, the key guessed, moved and named again; the seed in a store.

local store = {}
local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end
local function st_set(k, v) store[k] = v end
local function st_add(k, v) local n = (store[k] or 0) + v; store[k] = n; return n end

local NAMES = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"}
local FLATS = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"}
local MAJOR = {0, 2, 4, 5, 7, 9, 11}
local SUFFIXES = {"", "m", "dim", "aug", "sus2", "sus4", "7", "maj7", "m7", "m7b5", "dim7", "mmaj7"}

local function rnd(n)
  local s = st_get("seed", 4242)
  s = (s * 16807) % 2147483647
  st_set("seed", s)
  return s % n
end

local BASE = { C = 0, D = 2, E = 4, F = 5, G = 7, A = 9 }
local function note_pc(name)
  local base = BASE[name:sub(1, 1)] or 11
  local acc = name:sub(2, 2)
  if acc == "#" then return (base + 1) % 12 end
  if acc == "b" then return (base + 11) % 12 end
  return base
end

local function chord_steps()
  return {{0, 4, 7}, {0, 3, 7}, {0, 3, 6}, {0, 4, 8}, {0, 2, 7}, {0, 5, 7},
          {0, 4, 7, 10}, {0, 4, 7, 11}, {0, 3, 7, 10}, {0, 3, 6, 10}, {0, 3, 6, 9}, {0, 3, 7, 11}}
end

local function same_steps(a, b)
  if #a ~= #b then return false end
  for i = 1, #a do if a[i] ~= b[i] then return false end end
  return true
end

local function name_of(pcs)
  for i = 1, #pcs do
    local root = pcs[i]
    local ivs = {}
    for j = 1, #pcs do ivs[j] = (pcs[j] - root + 12) % 12 end
    local steps = {}
    for k = 0, 11 do
      for j = 1, #ivs do if ivs[j] == k then steps[#steps + 1] = k; break end end
    end
    local table_ = chord_steps()
    local found = -1
    for t = 1, 12 do
      if same_steps(table_[t], steps) then found = t; break end
    end
    if found >= 0 then
      if i == 1 then return NAMES[root + 1] .. SUFFIXES[found] end
      return NAMES[root + 1] .. SUFFIXES[found] .. "/" .. NAMES[pcs[1] + 1]
    end
  end
  return "?"
end

local function chord(root, pcs, notes, name) return { root = root, pcs = pcs, notes = notes, name = name } end

local function make_chord(root, steps, turn, flats)
  local n = #steps
  local pcs, notes, heard = {}, {}, {}
  for j = 0, n - 1 do pcs[j + 1] = (root + steps[(j + turn) % n + 1]) % 12 end
  for j = 1, n do notes[j] = flats and FLATS[pcs[j] + 1] or NAMES[pcs[j] + 1] end
  for j = 1, n do heard[j] = note_pc(notes[j]) end
  return chord(root, heard, notes, name_of(heard))
end

local function draw_chord(key, flats)
  if rnd(5) == 0 then
    local steps = chord_steps()[rnd(12) + 1]
    local root = rnd(12)
    return make_chord(root, steps, rnd(#steps), flats)
  end
  local degree = rnd(7)
  local size = 3 + rnd(2)
  local steps = {}
  for j = 0, size - 1 do steps[j + 1] = (MAJOR[(degree + 2 * j) % 7 + 1] - MAJOR[degree + 1] + 12) % 12 end
  return make_chord((key + MAJOR[degree + 1]) % 12, steps, rnd(size), flats)
end

local function guess_key(chords)
  for _, c in ipairs(chords) do st_add("notes", #c.pcs) end
  local best, best_count = 0, -1
  for key = 0, 11 do
    local n = 0
    for i = 1, #chords do
      local pcs = chords[i].pcs
      for j = 1, #pcs do
        local d = (pcs[j] - key + 12) % 12
        for m = 1, #MAJOR do if MAJOR[m] == d then n = n + 1; break end end
      end
    end
    if n > best_count then best, best_count = key, n end
  end
  return best
end

local function moved(c, shift, flats)
  local pcs, notes = {}, {}
  for j = 1, #c.pcs do pcs[j] = (c.pcs[j] + shift) % 12 end
  for j = 1, #pcs do notes[j] = flats and FLATS[pcs[j] + 1] or NAMES[pcs[j] + 1] end
  return chord((c.root + shift) % 12, pcs, notes, name_of(pcs))
end

local function names(cs) local out = {} for i = 1, #cs do out[i] = cs[i].name end return table.concat(out, " ") end

local rounds = 14000
local agree, unknown, key_right, letters = 0, 0, 0, 0
for r = 0, rounds - 1 do
  local key = rnd(12)
  local flats = rnd(2) == 0
  local chords = {}
  for j = 1, 8 do chords[j] = draw_chord(key, flats) end
  local guess = guess_key(chords)
  if guess == key then key_right = key_right + 1 end
  st_add("key:" .. NAMES[guess + 1], 1)
  local shift = 1 + rnd(11)
  local again = {}
  for j = 1, 8 do again[j] = moved(chords[j], shift, not flats) end
  for j = 1, 8 do
    local a, b = chords[j], again[j]
    if a.name == "?" then unknown = unknown + 1 end
    if a.name ~= "?" and (a.root + shift) % 12 == b.root then agree = agree + 1 end
    letters = letters + #b.name + #table.concat(b.notes, "")
    st_add("name:" .. a.name, 1)
  end
  if r % 1400 == 0 then
    print(NAMES[key + 1] .. " -> " .. NAMES[guess + 1] .. ": " .. names(chords) .. " | " .. names(again))
  end
end
print("agree " .. agree .. ", unknown " .. unknown .. ", keys right " .. key_right .. ", letters " .. letters .. ", notes " .. st_get("notes", 0))
for _, t in ipairs(SUFFIXES) do
  local most, on_c = nil, nil
  for k = 1, 12 do
    local v = st_get("name:" .. NAMES[k] .. t, 0)
    if k == 1 then on_c = v end
    if most == nil or v > most then most = v end
  end
  print("type '" .. t .. "' in root position " .. most .. " at most, " .. on_c .. " on C")
end
for _, n in ipairs(NAMES) do print("key " .. n .. " " .. st_get("key:" .. n, 0)) end
