-- Chords written as note texts read back by character and named (see main.tovu).
local SHARPS = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}
local FLATS = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"}
local INVERSIONS = {"root position", "first inversion", "second inversion", "third inversion"}
local POW2 = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048}
local store = {}

local function mask_of(steps)
  local m = 0
  for i = 1, #steps do m = m + POW2[steps[i] + 1] end
  return m
end

local TABLE = {
  {{0, 4, 7}, {"Major"}},
  {{0, 3, 7}, {"Minor"}},
  {{0, 3, 6}, {"Diminished"}},
  {{0, 4, 8}, {"Augmented"}},
  {{0, 2, 7}, {"Suspended", 2}},
  {{0, 5, 7}, {"Suspended", 4}},
  {{0, 4, 7, 10}, {"Seventh", "7"}},
  {{0, 4, 7, 11}, {"Seventh", "maj7"}},
  {{0, 3, 7, 10}, {"Seventh", "m7"}},
  {{0, 3, 6, 10}, {"Seventh", "m7b5"}},
  {{0, 3, 6, 9}, {"Seventh", "dim7"}},
  {{0, 3, 7, 11}, {"Seventh", "mMaj7"}},
  {{0, 4, 7, 9}, {"Sixth", "6"}},
  {{0, 3, 7, 9}, {"Sixth", "m6"}},
}
local SHAPES = {}
for i, row in ipairs(TABLE) do
  SHAPES[i] = {mask = mask_of(row[1]), steps = row[1], quality = row[2]}
end

local function suffix(q)
  local t = q[1]
  if t == "Major" then return "" elseif t == "Minor" then return "m"
  elseif t == "Diminished" then return "dim" elseif t == "Augmented" then return "aug"
  elseif t == "Suspended" then return "sus" .. q[2] else return q[2] end
end

local FAMILY = {Major = "major", Minor = "minor", Diminished = "diminished", Augmented = "augmented",
  Suspended = "suspended", Seventh = "seventh", Sixth = "sixth"}
local function family(q) return FAMILY[q[1]] end

local function rand(n)
  local s = ((store.seed or 1) * 48271) % 2147483647
  store.seed = s
  return s % n
end

local function spell(pitch, names)
  return names[pitch % 12 + 1] .. tostring(math.floor(pitch / 12) - 1)
end

local function make_chord()
  local root = rand(12)
  local shape = SHAPES[rand(#SHAPES) + 1]
  local inv = rand(#shape.steps)
  local base = 12 * (3 + rand(3)) + root
  local names = rand(2) == 0 and SHARPS or FLATS
  local n = #shape.steps
  local notes = {}
  for k = 0, n - 1 do
    local j = k + inv
    local p = base + shape.steps[j % n + 1]
    if j >= n then p = p + 12 end
    notes[#notes + 1] = spell(p, names)
  end
  for k = 1, n do
    local j = rand(n) + 1
    notes[k], notes[j] = notes[j], notes[k]
  end
  return table.concat(notes, " ")
end

local LETTER = {C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11}

local function parse_note(t)
  local pc = LETTER[t:sub(1, 1)] or -1
  local octave = 0
  for i = 2, #t do
    local c = t:sub(i, i)
    if c == "#" then pc = pc + 1
    elseif c == "b" then pc = pc - 1
    else octave = octave * 10 + (string.find("0123456789", c, 1, true) - 1) end
  end
  return (octave + 1) * 12 + pc
end

local function sort_numbers(out)
  for i = 2, #out do
    local v = out[i]
    local j = i - 1
    while j >= 1 and out[j] > v do out[j + 1] = out[j]; j = j - 1 end
    out[j + 1] = v
  end
  return out
end

local function has_bit(mask, pc) return math.floor(mask / POW2[pc + 1]) % 2 == 1 end

local function index_of(xs, v)
  for i = 1, #xs do if xs[i] == v then return i - 1 end end
  return -1
end

local function split(text)
  local out = {}
  for w in text:gmatch("[^ ]+") do out[#out + 1] = w end
  return out
end

local function name_chord(text)
  local parts = split(text)
  local pitches = {}
  for i = 1, #parts do pitches[i] = parse_note(parts[i]) end
  sort_numbers(pitches)
  local bass = pitches[1] % 12
  local mask = 0
  for i = 1, #pitches do
    local pc = pitches[i] % 12
    if not has_bit(mask, pc) then mask = mask + POW2[pc + 1] end
  end
  local names = text:find("b", 1, true) and FLATS or SHARPS
  for r = 0, 11 do
    if has_bit(mask, r) then
      local rot = 0
      for pc = 0, 11 do
        if has_bit(mask, pc) then rot = rot + POW2[(pc - r + 12) % 12 + 1] end
      end
      local shape
      for s = 1, #SHAPES do if SHAPES[s].mask == rot then shape = SHAPES[s]; break end end
      if shape then
        local inv = index_of(shape.steps, (bass - r + 12) % 12)
        local nm = names[r + 1] .. suffix(shape.quality)
        if inv > 0 then nm = nm .. "/" .. names[bass + 1] end
        return {nm, family(shape.quality), inv}
      end
    end
  end
  return {"?", "unknown", 0}
end

store.seed = 1234
local total = 300000
local families = {}
local longest = ""
local slashes = 0
for c = 0, total - 1 do
  local text = make_chord()
  local named = name_chord(text)
  local key = "family:" .. named[2]
  if store[key] == nil then families[#families + 1] = named[2] end
  store[key] = (store[key] or 0) + 1
  local ik = "inversion:" .. named[3]
  store[ik] = (store[ik] or 0) + 1
  if #named[1] > #longest then longest = named[1] end
  if named[1]:find("/", 1, true) then slashes = slashes + 1 end
  if c % 25000 == 0 then
    print(string.format("%d: %s -> %s (%s, %s)", c, text, named[1], named[2], INVERSIONS[named[3] + 1]))
  end
end
for i = 1, #families do print(families[i] .. " " .. store["family:" .. families[i]]) end
for i = 0, 3 do print(INVERSIONS[i + 1] .. " " .. (store["inversion:" .. i] or 0)) end
print("slash chords " .. slashes .. ", longest name " .. longest)
print("seed " .. store.seed)
