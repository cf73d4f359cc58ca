-- Chord naming in small named helpers handed around as values: maps and
-- a reduce of the program's own take pitch_class, name_chord, add and the
-- field readers by name.

local NOTE_NAMES = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}
local KIND_NAMES = {"", "m", "dim", "aug", "sus2", "sus4", "7", "maj7", "m7", "m7b5", "dim7", "6"}
local KINDS = {{0, 4, 7}, {0, 3, 7}, {0, 3, 6}, {0, 4, 8}, {0, 2, 7}, {0, 5, 7}, {0, 4, 7, 10}, {0, 4, 7, 11}, {0, 3, 7, 10}, {0, 3, 6, 10}, {0, 3, 6, 9}, {0, 4, 7, 9}}
local MAJOR = {0, 2, 4, 5, 7, 9, 11}
local DEGREE_KINDS = {{0, 7, 11, 4, 5}, {1, 8, 4, 5}, {1, 8}, {0, 7, 11, 4, 5, 3}, {0, 6, 4, 5}, {1, 8, 10}, {2, 9}}

local store = {}
local function random_int(n)
  local seed = store.seed or 20270104
  seed = (seed * 16807) % 2147483647
  store.seed = seed
  return seed % n
end

local function map(xs, f)
  local out = {}
  for i, x in ipairs(xs) do out[i] = f(x) end
  return out
end
local function filter(xs, f)
  local out = {}
  for _, x in ipairs(xs) do if f(x) then out[#out + 1] = x end end
  return out
end
local function iota(n)
  local out = {}
  for i = 1, n do out[i] = i - 1 end
  return out
end
local function reduce(xs, f, start)
  local acc = start
  for _, x in ipairs(xs) do acc = f(acc, x) end
  return acc
end
local function add(a, b) return a + b end
local function smaller(a, b) if b < a then return b else return a end end
local function pitch_class(n) return n % 12 end
local function name_of(n) return n.name end
local function kind_of(n) return n.kind end
local function notes_of(c) return c.notes end
local function zero(i) return 0 end
local function text_len(s) return #s end
local function list_cat_of(a, b)
  local out = {}
  for _, x in ipairs(a) do out[#out + 1] = x end
  for _, x in ipairs(b) do out[#out + 1] = x end
  return out
end

local function contains(xs, v)
  for _, x in ipairs(xs) do if x == v then return true end end
  return false
end

local function make_chord(root, kind, inversion)
  local iv = KINDS[kind + 1]
  local notes = map(iota(#iv), function(i)
    local n = 48 + root + iv[i + 1]
    if i < inversion then return n + 12 else return n end
  end)
  return {root = root, kind = kind, notes = notes}
end

local function lowest(notes)
  return reduce(notes, smaller, notes[1])
end

local function unique_pitch_classes(notes)
  local all = map(notes, pitch_class)
  local pcs = {}
  for _, pc in ipairs(all) do
    if not contains(pcs, pc) then pcs[#pcs + 1] = pc end
  end
  return pcs
end

local function score_candidate(pcs, bass_pc, root, kind)
  local tones = KINDS[kind + 1]
  local found = reduce(map(tones, function(i) if contains(pcs, (root + i) % 12) then return 1 else return 0 end end), add, 0)
  local score = found * 3 - (#tones - found) * 2 - (#pcs - found) * 2
  if root == bass_pc then score = score + 1 end
  return {root = root, kind = kind, score = score}
end

local function chord_name(root, kind, bass_pc)
  local name = NOTE_NAMES[root + 1] .. KIND_NAMES[kind + 1]
  if root ~= bass_pc then name = name .. "/" .. NOTE_NAMES[bass_pc + 1] end
  return name
end

local function name_chord(chord)
  local pcs = unique_pitch_classes(chord.notes)
  local bass_pc = lowest(chord.notes) % 12
  local best = {root = bass_pc, kind = 0, score = -100}
  -- Only a tone of the chord can be its root.
  for _, root in ipairs(pcs) do
    for kind = 0, 11 do
      if #KINDS[kind + 1] == #pcs then
        local c = score_candidate(pcs, bass_pc, root, kind)
        if c.score > best.score then best = c end
      end
    end
  end
  return {root = best.root, kind = best.kind, name = chord_name(best.root, best.kind, bass_pc)}
end

local function make_progression(key)
  local chords = {}
  for i = 0, 7 do
    local degree = random_int(7)
    local choices = DEGREE_KINDS[degree + 1]
    local kind = choices[random_int(#choices) + 1]
    local root = (key + MAJOR[degree + 1]) % 12
    chords[#chords + 1] = make_chord(root, kind, random_int(#KINDS[kind + 1]))
  end
  return chords
end

local function all_notes(chords)
  return reduce(map(chords, notes_of), list_cat_of, {})
end

local function guess_key(chords)
  local pcs = map(all_notes(chords), pitch_class)
  local scores = map(iota(12), function(k)
    return #filter(pcs, function(pc) return contains(MAJOR, (pc - k + 12) % 12) end)
  end)
  local best = 0
  for k = 1, 11 do
    if scores[k + 1] > scores[best + 1] then best = k end
  end
  return best
end

local function transpose(chords, shift)
  return map(chords, function(c)
    return {root = (c.root + shift) % 12, kind = c.kind, notes = map(c.notes, function(n) return n + shift end)}
  end)
end

local function join_names(named)
  return table.concat(map(named, name_of), " ")
end

local function update_tally(tally, named, named2, key_right, moved_right)
  local counts = {}
  for i, v in ipairs(tally.counts) do counts[i] = v end
  local same = tally.same
  local kinds, kinds2 = map(named, kind_of), map(named2, kind_of)
  for i = 1, #kinds do
    counts[kinds[i] + 1] = counts[kinds[i] + 1] + 1
    if kinds2[i] == kinds[i] then same = same + 1 end
  end
  local chars = tally.chars + reduce(map(map(named, name_of), text_len), add, 0) + reduce(map(map(named2, name_of), text_len), add, 0)
  local kr = tally.keys_right
  if key_right then kr = kr + 1 end
  local mr = tally.moved_right
  if moved_right then mr = mr + 1 end
  return {counts = counts, keys_right = kr, moved_right = mr, same = same, chars = chars}
end

local tally = {counts = map(iota(12), zero), keys_right = 0, moved_right = 0, same = 0, chars = 0}
for p = 0, 6999 do
  local key = random_int(12)
  local chords = make_progression(key)
  local named = map(chords, name_chord)
  local guess = guess_key(chords)
  local shift = random_int(11) + 1
  local moved = transpose(chords, shift)
  local named2 = map(moved, name_chord)
  local moved_guess = guess_key(moved)
  tally = update_tally(tally, named, named2, guess == key, moved_guess == (guess + shift) % 12)
  if p % 700 == 0 then
    print(tostring(p) .. " key " .. NOTE_NAMES[key + 1] .. " guessed " .. NOTE_NAMES[guess + 1] .. ": " .. join_names(named) .. " | +" .. tostring(shift) .. " " .. join_names(named2))
  end
end
print("types " .. table.concat(tally.counts, " "))
print("keys right " .. tostring(tally.keys_right) .. " moved keys right " .. tostring(tally.moved_right) .. " same types " .. tostring(tally.same) .. " name chars " .. tostring(tally.chars))
print("seed " .. tostring(store.seed))
