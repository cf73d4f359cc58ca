-- The chords of major keys named back from their note names (see main.tovu).
local SHAPES = {
  {symbol = "", steps = {0, 4, 7}, kind = "major"},
  {symbol = "m", steps = {0, 3, 7}, kind = "minor"},
  {symbol = "°", steps = {0, 3, 6}, kind = "diminished"},
  {symbol = "+", steps = {0, 4, 8}, kind = "augmented"},
  {symbol = "maj7", steps = {0, 4, 7, 11}, kind = "major seventh"},
  {symbol = "7", steps = {0, 4, 7, 10}, kind = "dominant seventh"},
  {symbol = "m7", steps = {0, 3, 7, 10}, kind = "minor seventh"},
  {symbol = "ø7", steps = {0, 3, 6, 10}, kind = "half-diminished seventh"},
  {symbol = "°7", steps = {0, 3, 6, 9}, kind = "diminished seventh"},
}
local SCALE = {0, 2, 4, 5, 7, 9, 11}
local LETTERS = {"C", "D", "E", "F", "G", "A", "B"}
local ROMAN = {"I", "II", "III", "IV", "V", "VI", "VII"}
local KEYS = {"C", "G", "D", "A", "E", "B", "F#", "Db", "Ab", "Eb", "Bb", "F"}
local store = {}

local function rand(n)
  local s = ((store.rng or 7) * 16807) % 2147483647
  store.rng = s
  return s % n
end

local function learn_spellings()
  for i = 1, 7 do
    local letter = LETTERS[i]
    store["pc:" .. letter] = SCALE[i]
    store["pc:" .. letter .. "#"] = (SCALE[i] + 1) % 12
    store["pc:" .. letter .. "b"] = (SCALE[i] + 11) % 12
  end
end

local function spell_on(letter_index, pc)
  local letter = LETTERS[letter_index % 7 + 1]
  local natural = SCALE[letter_index % 7 + 1]
  local diff = (pc - natural + 12) % 12
  if diff == 0 then return letter end
  if diff == 1 then return letter .. "#" end
  if diff == 11 then return letter .. "b" end
  if diff == 2 then return letter .. "##" end
  return letter .. "bb"
end

local function key_notes(key)
  local letter_index = string.find("CDEFGAB", key:sub(1, 1), 1, true) - 1
  local tonic = store["pc:" .. key] or 0
  local out = {}
  for d = 0, 6 do out[d + 1] = spell_on(letter_index + d, (tonic + SCALE[d + 1]) % 12) end
  return out
end

local function rotate(xs, k)
  local n = #xs
  local out = {}
  for i = 0, n - 1 do out[i + 1] = xs[(i + k) % n + 1] end
  return out
end

local function sorted(out)
  for i = 1, #out do
    for j = i + 1, #out do
      if out[j] < out[i] then out[i], out[j] = out[j], out[i] end
    end
  end
  return out
end

local function fits(present, root, steps)
  for k = 1, #steps do
    if not present[(root + steps[k]) % 12 + 1] then return false end
  end
  return true
end

local function name_notes(names)
  local pcs = {}
  for i = 1, #names do pcs[i] = store["pc:" .. names[i]] or -1 end
  local present = {}
  for i = 1, 12 do present[i] = false end
  local count = 0
  for i = 1, #pcs do
    if not present[pcs[i] + 1] then present[pcs[i] + 1] = true; count = count + 1 end
  end
  local candidates = {}
  for _, s in ipairs(SHAPES) do if #s.steps == count then candidates[#candidates + 1] = s end end
  for r = 1, #pcs do
    local root = pcs[r]
    for c = 1, #candidates do
      local shape = candidates[c]
      if fits(present, root, shape.steps) then
        local text = names[r] .. shape.symbol
        if r > 1 then text = text .. "/" .. names[1] end
        return {text, shape.kind, r - 1}
      end
    end
  end
  return nil
end

local function pitch_set(names)
  local pcs = {}
  for i = 1, #names do pcs[i] = store["pc:" .. names[i]] or -1 end
  return table.concat(sorted(pcs), "-")
end

learn_spellings()
store.rng = 99
local rounds = 400000
local kinds, sets = {}, {}
local unnamed, inverted = 0, 0
for n = 0, rounds - 1 do
  local key = KEYS[rand(12) + 1]
  local notes = key_notes(key)
  local degree = rand(7)
  local size = 3 + rand(2)
  local chord = {}
  for k = 0, size - 1 do chord[k + 1] = notes[(degree + 2 * k) % 7 + 1] end
  local played = rotate(chord, rand(size))
  local named = name_notes(played)
  if named == nil then
    unnamed = unnamed + 1
  else
    local label = ROMAN[degree + 1] .. " " .. named[2]
    if store["kind:" .. label] == nil then kinds[#kinds + 1] = label end
    store["kind:" .. label] = (store["kind:" .. label] or 0) + 1
    if named[3] > 0 then inverted = inverted + 1 end
    local ps = pitch_set(played)
    if store["set:" .. ps] == nil then sets[#sets + 1] = ps end
    store["set:" .. ps] = (store["set:" .. ps] or 0) + 1
    if n % 40000 == 0 then
      print(string.format("%s in %s: %s = %s (%s)", ROMAN[degree + 1], key, table.concat(played, " "), named[1], named[2]))
    end
  end
end
for _, label in ipairs(kinds) do print(label .. ": " .. store["kind:" .. label]) end
print("pitch sets " .. #sets .. ", first " .. sets[1] .. " x" .. store["set:" .. sets[1]])
print("inverted " .. inverted .. ", unnamed " .. unnamed)
print("rng " .. store.rng)
