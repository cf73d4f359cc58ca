-- Chord naming: random progressions in random keys, each chord named back
-- from its notes, the key guessed, then the progression transposed and
-- named again. The random generator's state lives in a key-value table.
-- Naming runs through a helper given the namer as a value, caught by `try`
-- per chord: a chord that lost its notes fails and is counted, not named.

local NAMES = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}
local TYPE_NAMES = {"", "m", "dim", "aug", "sus2", "sus4", "7", "maj7", "m7", "m7b5", "dim7", "6"}
local TYPES = {{0, 4, 7}, {0, 3, 7}, {0, 3, 6}, {0, 4, 8}, {0, 2, 7}, {0, 5, 7}, {0, 4, 7, 10}, {0, 4, 7, 11}, {0, 3, 7, 10}, {0, 3, 6, 10}, {0, 3, 6, 9}, {0, 4, 7, 9}}
local SCALE = {0, 2, 4, 5, 7, 9, 11}
local DEGREE_TYPES = {{0, 7, 11, 4, 5}, {1, 8, 4, 5}, {1, 8}, {0, 7, 11, 4, 5, 3}, {0, 6, 4, 5}, {1, 8, 10}, {2, 9}}

local store = {}

local function rnd(n)
  local s = store["seed"] or 20270104
  s = (s * 16807) % 2147483647
  store["seed"] = s
  return s % n
end

local function chord_notes(root, t, inversion)
  local iv = TYPES[t + 1]
  local notes = {}
  for i = 0, #iv - 1 do
    local n = 48 + root + iv[i + 1]
    if i < inversion then n = n + 12 end
    notes[#notes + 1] = n
  end
  return notes
end

local function name_chord(notes)
  local mask = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
  local count = 0
  local bass = notes[1]
  for i = 1, #notes do
    local pc = notes[i] % 12
    if mask[pc + 1] == 0 then
      mask[pc + 1] = 1
      count = count + 1
    end
    if notes[i] < bass then bass = notes[i] end
  end
  local bpc = bass % 12
  local best_r, best_t, best = bpc, 0, -100
  for r = 0, 11 do
    for t = 0, 11 do
      local iv = TYPES[t + 1]
      local found = 0
      for j = 1, #iv do
        found = found + mask[(r + iv[j]) % 12 + 1]
      end
      local score = found * 3 - (#iv - found) * 2 - (count - found) * 2
      if r == bpc then score = score + 1 end
      if score > best then
        best, best_r, best_t = score, r, t
      end
    end
  end
  local name = NAMES[best_r + 1] .. TYPE_NAMES[best_t + 1]
  if best_r ~= bpc then name = name .. "/" .. NAMES[bpc + 1] end
  return {best_r, best_t, name}
end

local function make_progression(key)
  local chords = {}
  for c = 1, 8 do
    local deg = rnd(7)
    local choices = DEGREE_TYPES[deg + 1]
    local t = choices[rnd(#choices) + 1]
    local root = (key + SCALE[deg + 1]) % 12
    chords[#chords + 1] = chord_notes(root, t, rnd(#TYPES[t + 1]))
  end
  return chords
end

local function guess_key(chords)
  local hist = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
  for _, notes in ipairs(chords) do
    for _, n in ipairs(notes) do
      hist[n % 12 + 1] = hist[n % 12 + 1] + 1
    end
  end
  local best, best_score = 0, -1
  for k = 0, 11 do
    local score = 0
    for _, d in ipairs(SCALE) do score = score + hist[(k + d) % 12 + 1] end
    if score > best_score then best, best_score = k, score end
  end
  return best
end

local function transpose(chords, shift)
  local out = {}
  for _, notes in ipairs(chords) do
    local moved = {}
    for _, n in ipairs(notes) do moved[#moved + 1] = n + shift end
    out[#out + 1] = moved
  end
  return out
end

local function lost(notes)
  if #notes == 3 and notes[1] % 7 == 0 then return {} end
  return notes
end

local function name_with(chords, namer)
  local named = {}
  for i, c in ipairs(chords) do
    local ok, r = pcall(namer, c)
    if not ok then
      store["failed"] = (store["failed"] or 0) + 1
      r = {0, 0, "?"}
    end
    named[i] = r
  end
  local names, types = {}, {}
  for i, r in ipairs(named) do
    names[i] = r[3]
    types[i] = r[2]
  end
  return {names, types}
end

local function name_all(chords) return name_with(chords, function(n) return name_chord(lost(n)) end) end

local type_counts = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
local keys_right, moved_keys_right, same_types, text_total = 0, 0, 0, 0
for p = 0, 6999 do
  local key = rnd(12)
  local chords = make_progression(key)
  local named = name_all(chords)
  local guess = guess_key(chords)
  if guess == key then keys_right = keys_right + 1 end
  local shift = rnd(11) + 1
  local moved = transpose(chords, shift)
  local named2 = name_all(moved)
  if guess_key(moved) == (guess + shift) % 12 then moved_keys_right = moved_keys_right + 1 end
  for i = 1, 8 do
    local t = named[2][i]
    type_counts[t + 1] = type_counts[t + 1] + 1
    if named2[2][i] == t then same_types = same_types + 1 end
    text_total = text_total + #named[1][i] + #named2[1][i]
  end
  if p % 700 == 0 then
    print(string.format("%d key %s guessed %s: %s | +%d %s", p, NAMES[key + 1], NAMES[guess + 1], table.concat(named[1], " "), shift, table.concat(named2[1], " ")))
  end
end
print("types " .. table.concat(type_counts, " "))
print("keys right " .. keys_right .. " moved keys right " .. moved_keys_right .. " same types " .. same_types .. " name chars " .. text_total)
print("seed " .. store["seed"] .. " failed " .. (store["failed"] or 0))
