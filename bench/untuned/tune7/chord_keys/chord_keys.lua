-- Progressions of eight chords in random keys (see main.tovu).
local NAMES = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"}
local SCALE = {0, 2, 4, 5, 7, 9, 11}
local TYPES = {
  {"", {0, 4, 7}}, {"m", {0, 3, 7}}, {"dim", {0, 3, 6}}, {"aug", {0, 4, 8}},
  {"7", {0, 4, 7, 10}}, {"maj7", {0, 4, 7, 11}}, {"m7", {0, 3, 7, 10}},
  {"m7b5", {0, 3, 6, 10}}, {"sus2", {0, 2, 7}}, {"sus4", {0, 5, 7}},
  {"6", {0, 4, 7, 9}}, {"add9", {0, 2, 4, 7}},
}
local store = {}
local function rand_int(n)
  local seed = store.seed or 1
  seed = (seed * 1664525 + 1013904223) % 4294967296
  store.seed = seed
  return math.floor(seed / 4294967296 * n)
end
local function contains_pc(xs, v)
  for i = 1, #xs do if xs[i] == v then return true end end
  return false
end
local function diatonic(key, degree, size, inversion)
  local notes = {}
  for k = 0, size - 1 do
    local d = degree + 2 * ((k + inversion) % size)
    notes[#notes + 1] = (key + SCALE[d % 7 + 1] + 12 * math.floor(d / 7)) % 12
  end
  return notes
end
local function matches(notes, root, steps)
  if #notes ~= #steps then return false end
  for i = 1, #steps do
    if not contains_pc(notes, (root + steps[i]) % 12) then return false end
  end
  return true
end
local function chord_name(notes)
  for r = 1, #notes do
    local root = notes[r]
    for t = 1, #TYPES do
      if matches(notes, root, TYPES[t][2]) then
        local name = NAMES[root + 1] .. TYPES[t][1]
        if notes[1] ~= root then name = name .. "/" .. NAMES[notes[1] + 1] end
        return name
      end
    end
  end
  return "?"
end
local function root_of(notes)
  for r = 1, #notes do
    for t = 1, #TYPES do
      if matches(notes, notes[r], TYPES[t][2]) then return notes[r] end
    end
  end
  return notes[1]
end
local function guess_key(chords)
  local best, best_score = 0, -1
  for k = 0, 11 do
    local score = 0
    for c = 1, #chords do
      local notes = chords[c]
      for i = 1, #notes do
        if contains_pc(SCALE, (notes[i] - k + 12) % 12) then score = score + 1 end
      end
    end
    if root_of(chords[1]) == k then score = score + 0.5 end
    if score > best_score then best = k; best_score = score end
  end
  return best
end
local function moved(chords, by)
  local out = {}
  for c = 1, #chords do
    local notes = {}
    for i = 1, #chords[c] do notes[#notes + 1] = (chords[c][i] + by + 12) % 12 end
    out[#out + 1] = notes
  end
  return out
end
store.seed = 20270103
local motion = {}
for i = 0, 11 do motion[i] = 0 end
local right = 0
local names = {}
for p = 0, 6999 do
  local key = rand_int(12)
  local chords = {diatonic(key, 0, 3 + rand_int(2), 0)}
  for c = 2, 8 do
    chords[#chords + 1] = diatonic(key, rand_int(7), 3 + rand_int(2), rand_int(3))
  end
  local guess = guess_key(chords)
  if guess == key then right = right + 1 end
  local line, home = {}, {}
  local in_c = moved(chords, 0 - guess)
  local prev = -1
  for c = 1, 8 do
    local nm = chord_name(chords[c])
    line[#line + 1] = nm
    home[#home + 1] = chord_name(in_c[c])
    store["count " .. nm] = (store["count " .. nm] or 0) + 1
    if store["count " .. nm] == 1 then names[#names + 1] = nm end
    local r = root_of(chords[c])
    if prev >= 0 then
      local m = (r - prev + 12) % 12
      motion[m] = motion[m] + 1
    end
    prev = r
  end
  if p % 700 == 0 then print(NAMES[key + 1] .. " (" .. NAMES[guess + 1] .. "): " .. table.concat(line, " ") .. " = " .. table.concat(home, " ")) end
end
print("keys right " .. right .. " of 7000")
print("names " .. #names)
local common = {}
for i = 1, #names do
  local n = store["count " .. names[i]] or 0
  if n > 700 then common[#common + 1] = names[i] .. " " .. n end
end
print(table.concat(common, ", "))
for i = 0, 11 do print("motion " .. i .. " " .. motion[i]) end
print("seed " .. store.seed)
