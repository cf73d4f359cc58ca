-- Progressions of eight chords in random keys, written as texts of note
-- names joined by commas; each chord read back, its intervals above each
-- note written as a code and looked up; a chord that lost notes fails
-- under pcall and is counted. The key is guessed from a count of pitch
-- classes, the chords moved to another key and named again.

local SHARPS = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}
local FLATS = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"}
local SCALE = {0, 2, 4, 5, 7, 9, 11}
local SHAPES = {{0, 4, 7}, {0, 3, 7}, {0, 3, 6}, {0, 4, 8}, {0, 4, 7, 10}, {0, 4, 7, 11},
                {0, 3, 7, 10}, {0, 3, 6, 10}, {0, 3, 6, 9}, {0, 5, 7}, {0, 2, 7}, {0, 4, 7, 9}}

local store = {}
local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end
local function st_add(k, n) store[k] = (store[k] or 0) + n end

local function next_random(n)
  local seed = st_get("rng", 97)
  seed = (seed * 48271) % 2147483647
  store["rng"] = seed
  return math.floor(seed / 7) % n
end

local function spell(pc, flats)
  if flats then return FLATS[pc % 12 + 1] end
  return SHARPS[pc % 12 + 1]
end

local LETTERS = "C D EF G A B"
local function pitch_of(note)
  local pc = string.find(LETTERS, note:sub(1, 1), 1, true) - 1
  local tail = note:sub(2, 2)
  if tail == "#" then return (pc + 1) % 12 end
  if tail == "b" then return (pc + 11) % 12 end
  return pc
end

local SUFFIX = {
  ["0-4-7"] = "", ["0-3-7"] = "m", ["0-3-6"] = "dim", ["0-4-8"] = "+",
  ["0-4-7-10"] = "7", ["0-4-7-11"] = "maj7", ["0-3-7-10"] = "m7", ["0-3-6-10"] = "m7b5",
  ["0-3-6-9"] = "dim7", ["0-5-7"] = "sus4", ["0-2-7"] = "sus2", ["0-4-7-9"] = "6",
}
local function suffix_of(code) return SUFFIX[code] or "?" end

local function code_above(pcs, root)
  local sorted = {}
  for i = 1, #pcs do
    local d = (pcs[i] - root + 12) % 12
    local at = #sorted + 1
    for j = 1, #sorted do
      if sorted[j] > d then at = j; break end
    end
    table.insert(sorted, at, d)
  end
  local parts = {}
  for i = 1, #sorted do parts[i] = tostring(sorted[i]) end
  return table.concat(parts, "-")
end

local function name_chord(chord, flats)
  local pcs = {}
  for i, n in ipairs(chord.notes) do pcs[i] = pitch_of(n) end
  if #pcs < 3 then error("index 2 out of bounds") end
  for k = 1, #pcs do
    local suffix = suffix_of(code_above(pcs, pcs[k]))
    if suffix ~= "?" then
      local root = pcs[k]
      local name = spell(root, flats) .. suffix
      if k > 1 then name = name .. "/" .. spell(pcs[1], flats) end
      return {name = name, root = root, suffix = suffix, code = code_above(pcs, root)}
    end
  end
  return {name = "?", root = -1, suffix = "?", code = code_above(pcs, pcs[1])}
end

local function make_chord(root, shape, turn, flats)
  local n = #shape
  local notes = {}
  for j = 0, n - 1 do notes[j + 1] = spell(root + shape[(j + turn) % n + 1], flats) end
  return {root = root, notes = notes, text = table.concat(notes, ",")}
end

local function read_chord(text)
  local notes = {}
  for w in string.gmatch(text, "[^,]+") do notes[#notes + 1] = w end
  return {root = pitch_of(notes[1]), notes = notes, text = text}
end

local function progression(key, flats)
  local out = {}
  for c = 1, 8 do
    local degree = next_random(7)
    local shape
    if degree == 0 then shape = SHAPES[1 + next_random(2) * 5]
    elseif degree == 1 then shape = SHAPES[2 + next_random(2) * 5]
    elseif degree == 2 then shape = SHAPES[2]
    elseif degree == 3 then shape = SHAPES[1 + next_random(2) * 5]
    elseif degree == 4 then shape = SHAPES[1 + next_random(2) * 4]
    elseif degree == 5 then shape = SHAPES[2 + next_random(2) * 5]
    else shape = SHAPES[3 + next_random(2) * 5] end
    local root = (key + SCALE[degree + 1]) % 12
    if next_random(9) == 0 then
      shape = SHAPES[next_random(12) + 1]
      root = next_random(12)
    end
    local chord = make_chord(root, shape, next_random(#shape), flats)
    if next_random(40) == 0 then chord = read_chord(chord.notes[1]) end
    out[c] = chord
  end
  return out
end

local function guess_key(chords)
  local counts = {}
  for i = 0, 11 do counts[i] = 0 end
  for _, c in ipairs(chords) do
    st_add("notes", #c.notes)
    for _, n in ipairs(c.notes) do
      local pc = pitch_of(n)
      counts[pc] = counts[pc] + 1
    end
  end
  local scores = {}
  for k = 0, 11 do
    local s = 0
    for _, m in ipairs(SCALE) do s = s + counts[(k + m) % 12] end
    scores[k] = s
  end
  local best = 0
  for k = 1, 11 do if scores[k] > scores[best] then best = k end end
  return best
end

local function hear_all(chords, flats)
  local out = {}
  for i, c in ipairs(chords) do
    local okk, h = pcall(name_chord, c, flats)
    if okk then out[i] = h
    else
      st_add("failed", 1)
      out[i] = {name = "-", root = -1, suffix = "", code = ""}
    end
  end
  return out
end

local function move_chord(c, shift, flats)
  local notes = {}
  for i, n in ipairs(c.notes) do notes[i] = spell(pitch_of(n) + shift, flats) end
  return {root = (c.root + shift) % 12, notes = notes, text = table.concat(notes, ",")}
end

local function flat_key(k) return k == 1 or k == 3 or k == 5 or k == 8 or k == 10 end

local function join_field(xs, f, sep)
  local out = {}
  for i = 1, #xs do out[i] = xs[i][f] end
  return table.concat(out, sep)
end

local rounds = 12000
local agree = 0
local seen = {}
for r = 0, rounds - 1 do
  local key = next_random(12)
  local flats = flat_key(key)
  local chords = progression(key, flats)
  local heard = hear_all(chords, flats)
  local guess = guess_key(chords)
  if guess == key then st_add("keys", 1) end
  local shift = 1 + next_random(11)
  local flats2 = flat_key((key + shift) % 12)
  local moved = {}
  for i = 1, 8 do moved[i] = move_chord(chords[i], shift, flats2) end
  local heard2 = hear_all(moved, flats2)
  for i = 1, 8 do
    local a, b = heard[i], heard2[i]
    if a.code == b.code then agree = agree + 1 end
    if store["n " .. b.name] == nil then seen[#seen + 1] = b.name end
    st_add("n " .. b.name, 1)
  end
  if r % 1200 == 0 then
    print(r .. " in " .. spell(key, flats) .. ": " .. join_field(chords, "text", " | "))
    print("  heard " .. join_field(heard, "name", " ") .. " (key " .. spell(guess, flats) .. "), moved by " .. shift .. ": " .. join_field(heard2, "name", " "))
  end
end
print("agree " .. agree .. " of " .. rounds * 8 .. ", keys " .. st_get("keys", 0) .. ", failed " .. st_get("failed", 0) .. ", notes " .. st_get("notes", 0))
print(#seen .. " names")
for i = 1, #seen do
  if (i - 1) % 9 == 0 then print(seen[i] .. ": " .. st_get("n " .. seen[i], 0)) end
end
