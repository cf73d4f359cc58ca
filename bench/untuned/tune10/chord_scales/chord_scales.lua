-- Progressions as texts, chords split into note names found in a text of
-- spellings, folded into bit masks and matched against chord types; the
-- key guessed against scales, the texts transposed; the seed in a store.

local store = {}
local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end
local function st_set(k, v) store[k] = v end
local function st_add(k, v) local n = (store[k] or 0) + v; store[k] = n; return n end

local function map(xs, f) local out = {} for i = 1, #xs do out[i] = f(xs[i]) end return out end
local function filter(xs, f) local out = {} for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end return out end
local function find(xs, f) for i = 1, #xs do if f(xs[i]) then return xs[i] end end return nil end
local function split(s, sep)
  local out, from = {}, 1
  while true do
    local a, b = string.find(s, sep, from, true)
    if not a then out[#out + 1] = s:sub(from); return out end
    out[#out + 1] = s:sub(from, a - 1)
    from = b + 1
  end
end
local function replace(s, from, to)
  local parts = split(s, from)
  return table.concat(parts, to)
end

local SPELLINGS = "C  C# D  D# E  F  F# G  G# A  A# B  Db Eb Gb Ab Bb "
local SHARP_NAMES = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}
local FLAT_NAMES = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"}

local function mask_of(steps)
  local m = 0
  for i = 1, #steps do m = m + 2 ^ steps[i] end
  return m
end
local function chord_type(name, steps) return { name = name, steps = steps, mask = mask_of(steps) } end
local TYPES = {
  chord_type("", {0, 4, 7}), chord_type("m", {0, 3, 7}), chord_type("dim", {0, 3, 6}),
  chord_type("aug", {0, 4, 8}), chord_type("sus4", {0, 5, 7}), chord_type("sus2", {0, 2, 7}),
  chord_type("7", {0, 4, 7, 10}), chord_type("maj7", {0, 4, 7, 11}), chord_type("m7", {0, 3, 7, 10}),
  chord_type("m7b5", {0, 3, 6, 10}), chord_type("dim7", {0, 3, 6, 9}), chord_type("6", {0, 4, 7, 9}),
}

local SCALES = {}
for k = 0, 11 do
  SCALES[#SCALES + 1] = { name = SHARP_NAMES[k + 1] .. " major", notes = map({0, 2, 4, 5, 7, 9, 11}, function(s) return (s + k) % 12 end) }
  SCALES[#SCALES + 1] = { name = SHARP_NAMES[k + 1] .. " minor", notes = map({0, 2, 3, 5, 7, 8, 10}, function(s) return (s + k) % 12 end) }
end

local function next_random()
  local s = st_get("rng", 42)
  s = (s * 48271) % 2147483647
  st_set("rng", s)
  return s / 2147483647
end
local function pick(n) return math.floor(next_random() * n) end

local ALIAS = { [12] = 1, [13] = 3, [14] = 6, [15] = 8, [16] = 10 }
local function pitch_class(note)
  local at = string.find(SPELLINGS, note .. " ", 1, true)
  if not at then return -1 end
  local i = math.floor((at - 1) / 3)
  if i < 12 then return i end
  return ALIAS[i] or -1
end

local function has_bit(mask, b) return math.floor(mask / 2 ^ b) % 2 == 1 end

local function rotate_mask(mask, by)
  local out = 0
  for b = 0, 11 do
    if has_bit(mask, b) then out = out + 2 ^ ((b - by + 12) % 12) end
  end
  return out
end

local function starts(s, p) return s:sub(1, #p) == p end
local function quality_of(t)
  if starts(t.name, "m") and not starts(t.name, "maj") then return "minor" end
  if t.name == "" or t.name == "7" or t.name == "maj7" or t.name == "6" then return "major" end
  return "other"
end

local function name_of(text)
  local notes = split(text, " ")
  local pcs = map(notes, function(n) return pitch_class(n) end)
  local mask = 0
  for _ in ipairs(pcs) do st_add("notes read", 1) end
  for i = 1, #pcs do
    if not has_bit(mask, pcs[i]) then mask = mask + 2 ^ pcs[i] end
  end
  for i = 1, #notes do
    local turned = rotate_mask(mask, pcs[i])
    local found = filter(TYPES, function(t) return t.mask == turned end)
    if #found > 0 then
      local name = notes[i] .. found[1].name
      if i > 1 then name = name .. "/" .. notes[1] end
      st_add("quality:" .. quality_of(found[1]), 1)
      return name
    end
  end
  return "?"
end

local function spell_chord(root, t, turn, flats)
  local names = flats and FLAT_NAMES or SHARP_NAMES
  local n = #t.steps
  local out = ""
  for j = 0, n - 1 do
    local note = names[(root + t.steps[(j + turn) % n + 1]) % 12 + 1]
    if j == 0 then out = note else out = out .. " " .. note end
  end
  return out
end

local DEGREE_STEPS = {0, 2, 4, 5, 7, 9, 11}
local DEGREE_TYPES = {0, 1, 1, 0, 0, 1, 2}
local DEGREE_SEVENTHS = {7, 8, 8, 7, 6, 8, 9}

local function make_progression(key, flats)
  local chords = {}
  for _ = 1, 8 do
    local degree = pick(7)
    local ti
    if pick(3) == 0 then ti = DEGREE_SEVENTHS[degree + 1] else ti = DEGREE_TYPES[degree + 1] end
    if pick(6) == 0 then ti = pick(#TYPES) end
    local t = TYPES[ti + 1]
    local root = (key + DEGREE_STEPS[degree + 1]) % 12
    chords[#chords + 1] = spell_chord(root, t, pick(#t.steps), flats)
  end
  return table.concat(chords, " | ")
end

local function guess_key(text)
  local pcs = map(split(replace(text, " | ", " "), " "), function(n) return pitch_class(n) end)
  local best, best_score = "", -1
  for _, s in ipairs(SCALES) do
    local score = #filter(pcs, function(p) return find(s.notes, function(q) return q == p end) ~= nil end)
    st_set("score:" .. s.name, score)
  end
  for i = 1, #SCALES do
    local score = st_get("score:" .. SCALES[i].name, 0)
    if score > best_score then best = SCALES[i].name; best_score = score end
  end
  return best
end

local function transpose_note(n, by, flats)
  local pc = pitch_class(n)
  if flats then return FLAT_NAMES[(pc + by) % 12 + 1] else return SHARP_NAMES[(pc + by) % 12 + 1] end
end

local function transpose(text, by, flats)
  local chords = split(text, " | ")
  local moved = map(chords, function(c)
    return table.concat(map(split(c, " "), function(n) return transpose_note(n, by, flats) end), " ")
  end)
  return table.concat(moved, " | ")
end

local total = 5000
local right, same_shape, chars = 0, 0, 0
for r = 0, total - 1 do
  local key = pick(12)
  local flats = pick(2) == 0
  local text = make_progression(key, flats)
  local names = map(split(text, " | "), function(c) return name_of(c) end)
  local guess = guess_key(text)
  if guess == SHARP_NAMES[key + 1] .. " major" then right = right + 1 end
  st_add("guess:" .. guess, 1)
  local by = 1 + pick(11)
  local moved = transpose(text, by, flats)
  local moved_names = map(split(moved, " | "), function(c) return name_of(c) end)
  for j = 1, #names do
    st_add("name:" .. names[j], 1)
    local a, b = names[j], moved_names[j]
    local sa = string.find(a, "/", 1, true)
    local sb = string.find(b, "/", 1, true)
    if (sa == nil) == (sb == nil) then same_shape = same_shape + 1 end
    chars = chars + #b
  end
  if r % 500 == 0 then
    print(text .. " = " .. table.concat(names, " ") .. " [" .. guess .. "] -> " .. moved .. " = " .. table.concat(moved_names, " "))
  end
end
print("keys right " .. right .. " of " .. total .. ", same shape " .. same_shape .. ", chars " .. chars .. ", notes read " .. st_get("notes read", 0))
print("major " .. st_get("quality:major", 0) .. ", minor " .. st_get("quality:minor", 0) .. ", other " .. st_get("quality:other", 0))
for _, t in ipairs(TYPES) do
  print("'" .. t.name .. "' on C " .. st_get("name:C" .. t.name, 0) .. ", on Eb " .. st_get("name:Eb" .. t.name, 0) .. ", on F# " .. st_get("name:F#" .. t.name, 0))
end
for _, s in ipairs(SCALES) do
  if st_get("guess:" .. s.name, 0) > 0 then print(s.name .. " guessed " .. st_get("guess:" .. s.name, 0)) end
end
