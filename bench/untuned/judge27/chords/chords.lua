-- Chord progressions: written in a key from scale degrees, voiced with
-- inversions, then named back from their notes, their key guessed, the
-- movement of the voices measured, and all of it checked again transposed.

local seed = 31337
local function rnd(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local NOTES = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}
local TYPES = {
  {"", {0, 4, 7}, false}, {"m", {0, 3, 7}, true}, {"dim", {0, 3, 6}, true},
  {"aug", {0, 4, 8}, false}, {"7", {0, 4, 7, 10}, false}, {"maj7", {0, 4, 7, 11}, false},
  {"m7", {0, 3, 7, 10}, true}, {"m7b5", {0, 3, 6, 10}, true}, {"sus2", {0, 2, 7}, false},
  {"sus4", {0, 5, 7}, false}, {"6", {0, 4, 7, 9}, false}, {"dim7", {0, 3, 6, 9}, true},
}
local MAJOR = {0, 2, 4, 5, 7, 9, 11}
local MINOR = {0, 2, 3, 5, 7, 8, 11}   -- harmonic minor, for its major V
local NEXT = {{3, 4, 5, 1}, {4, 6}, {5, 3}, {4, 0, 1}, {0, 5}, {3, 1}, {0, 2}}
local LENGTH = 8

local POW2 = {}
do
  local p = 1
  for pc = 0, 11 do POW2[pc] = p; p = p * 2 end
end

local function has(mask, pc) return math.floor(mask / POW2[pc]) % 2 == 1 end

local function mask_of(notes)
  local mask = 0
  for _, n in ipairs(notes) do
    local pc = n % 12
    if not has(mask, pc) then mask = mask + POW2[pc] end
  end
  return mask
end

-- The first shape, by type then root, whose pitch classes are the chord's.
local lookup = {}
for t, ty in ipairs(TYPES) do
  for root = 0, 11 do
    local m = mask_of((function()
      local ns = {}
      for i, iv in ipairs(ty[2]) do ns[i] = root + iv end
      return ns
    end)())
    if lookup[m] == nil then lookup[m] = {root = root, type = t} end
  end
end

local KEYS = {}
for tonic = 0, 11 do
  for minor = 0, 1 do
    local scale = minor == 1 and MINOR or MAJOR
    local ns = {}
    for i, s in ipairs(scale) do ns[i] = tonic + s end
    KEYS[#KEYS + 1] = {tonic = tonic, minor = minor == 1, mask = mask_of(ns)}
  end
end

local function key_name(tonic, minor)
  return NOTES[tonic + 1] .. (minor and " minor" or " major")
end

local function write_progression(tonic, minor)
  local scale = minor and MINOR or MAJOR
  local chords = {}
  local degree = 0
  for c = 1, LENGTH do
    if c == LENGTH then
      degree = 0
    elseif c > 1 then
      local choices = NEXT[degree + 1]
      degree = choices[rnd(#choices) + 1]
    end
    local tones = {}
    if c > 1 and c < LENGTH and rnd(6) == 0 then
      -- now and then a chord from outside the key, for colour
      local ty = TYPES[rnd(#TYPES) + 1]
      local root = rnd(12)
      for k, iv in ipairs(ty[2]) do tones[k] = (root + iv) % 12 end
    else
      local size = 3
      if rnd(3) == 0 then size = 4 end
      for k = 0, size - 1 do
        tones[k + 1] = (tonic + scale[(degree + 2 * k) % 7 + 1]) % 12
      end
    end
    local inversion = rnd(3)
    local upper = {}
    for i, pc in ipairs(tones) do upper[i] = 60 + pc end
    if rnd(2) == 1 then upper[#upper + 1] = 72 + tones[1] end
    chords[c] = {bass = 36 + tones[inversion + 1], upper = upper}
  end
  return chords
end

local function name(chord)
  local notes = {chord.bass}
  for _, n in ipairs(chord.upper) do notes[#notes + 1] = n end
  local found = lookup[mask_of(notes)]
  if found == nil then return nil, "?" end
  local bass = chord.bass % 12
  local text = NOTES[found.root + 1] .. TYPES[found.type][1]
  if bass ~= found.root then text = text .. "/" .. NOTES[bass + 1] end
  return found, text
end

local function guess_key(chords, found)
  local best, best_score = nil, nil
  for _, key in ipairs(KEYS) do
    local score = 0
    for c, chord in ipairs(chords) do
      local notes = {chord.bass}
      for _, n in ipairs(chord.upper) do notes[#notes + 1] = n end
      local mask = mask_of(notes)
      for pc = 0, 11 do
        if has(mask, pc) then
          if has(key.mask, pc) then score = score + 1 else score = score - 1 end
        end
      end
      local f = found[c]
      if f and f.root == key.tonic and TYPES[f.type][3] == key.minor then score = score + 2 end
    end
    if best_score == nil or score > best_score then best, best_score = key, score end
  end
  return best
end

local function movement(chords)
  local cost = 0
  for c = 2, #chords do
    local a, b = chords[c - 1], chords[c]
    cost = cost + math.abs(b.bass - a.bass)
    for _, n in ipairs(b.upper) do
      local near = 99
      for _, m in ipairs(a.upper) do near = math.min(near, math.abs(n - m)) end
      cost = cost + near
    end
  end
  return cost
end

local type_counts = {}
for t = 1, #TYPES + 1 do type_counts[t] = 0 end
local right, relative, wrong = 0, 0, 0
local same, moved = 0, 0
local total_cost = 0
local PROGRESSIONS = 7000
for p = 1, PROGRESSIONS do
  local tonic, minor = rnd(12), rnd(2) == 1
  local chords = write_progression(tonic, minor)
  local found, names = {}, {}
  for c, chord in ipairs(chords) do
    local f, text = name(chord)
    found[c] = f or false
    names[c] = text
    if f then type_counts[f.type] = type_counts[f.type] + 1 else type_counts[#TYPES + 1] = type_counts[#TYPES + 1] + 1 end
  end
  local key = guess_key(chords, found)
  if key.tonic == tonic and key.minor == minor then
    right = right + 1
  elseif (minor and key.tonic == (tonic + 3) % 12) or (not minor and key.tonic == (tonic + 9) % 12) then
    relative = relative + 1
  else
    wrong = wrong + 1
  end
  local cost = movement(chords)
  total_cost = total_cost + cost
  local shift = rnd(11) + 1
  for c, chord in ipairs(chords) do
    local up = {}
    for i, n in ipairs(chord.upper) do up[i] = n + shift end
    local f = name({bass = chord.bass + shift, upper = up})
    local g = found[c]
    if (not f and not g) or (f and g and f.type == g.type and f.root == (g.root + shift) % 12) then
      same = same + 1
    else
      moved = moved + 1
    end
  end
  if p <= 12 then
    print(string.format("%s, guessed %s, movement %d: %s", key_name(tonic, minor),
      key_name(key.tonic, key.minor), cost, table.concat(names, " ")))
  end
end
for t, ty in ipairs(TYPES) do
  local label = ty[1]
  if label == "" then label = "major" end
  print(string.format("%s chords: %d", label, type_counts[t]))
end
print(string.format("unnamed chords: %d", type_counts[#TYPES + 1]))
print(string.format("keys: %d right, %d relative, %d other", right, relative, wrong))
print(string.format("transposed: %d named alike, %d not", same, moved))
print(string.format("mean movement %.3f", total_cost / PROGRESSIONS))
