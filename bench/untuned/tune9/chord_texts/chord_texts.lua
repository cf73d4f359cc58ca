-- Chords written as note names read back into pitch classes, every note
-- tried as the root, the intervals sorted and looked for in a table of
-- shapes, the names tallied in a table.

local function Shape(name, steps) return { name = name, steps = steps } end

local SHAPES = {
  Shape("", {0, 4, 7}),
  Shape("m", {0, 3, 7}),
  Shape("dim", {0, 3, 6}),
  Shape("aug", {0, 4, 8}),
  Shape("sus2", {0, 2, 7}),
  Shape("sus4", {0, 5, 7}),
  Shape("7", {0, 4, 7, 10}),
  Shape("maj7", {0, 4, 7, 11}),
  Shape("m7", {0, 3, 7, 10}),
  Shape("m7b5", {0, 3, 6, 10}),
  Shape("dim7", {0, 3, 6, 9}),
  Shape("6", {0, 4, 7, 9}),
  Shape("m6", {0, 3, 7, 9}),
  Shape("add9", {0, 2, 4, 7}),
}
local SHARPS = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}
local FLATS = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"}

local store = {}
local function st_add(k, v) store[k] = (store[k] or 0) + v end
local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end

local function next_seed(s) return (s * 48271) % 2147483647 end

local LETTER = { C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11 }
local function letter_pc(c) return LETTER[c] or 0 end

local function note_pc(text)
  local pc = letter_pc(text:sub(1, 1))
  for i = 2, #text do
    local c = text:sub(i, i)
    if c == "#" then pc = pc + 1 end
    if c == "b" then pc = pc + 11 end
  end
  return pc % 12
end

local function sorted(xs)
  local ys = {}
  for i = 1, #xs do ys[i] = xs[i] end
  for i = 2, #ys do
    local j = i
    while j > 1 and ys[j - 1] > ys[j] do
      ys[j], ys[j - 1] = ys[j - 1], ys[j]
      j = j - 1
    end
  end
  return ys
end

local function same_steps(a, b)
  if #a ~= #b then return false end
  for i = 1, #a do
    if a[i] ~= b[i] then return false end
  end
  return true
end

local function split(text, sep)
  local out = {}
  local at = 1
  while true do
    local s, e = string.find(text, sep, at, true)
    if not s then out[#out + 1] = text:sub(at); break end
    out[#out + 1] = text:sub(at, s - 1)
    at = e + 1
  end
  return out
end

local function name_chord(text)
  local words = split(text, " ")
  local pcs = {}
  for i, w in ipairs(words) do pcs[i] = note_pc(w) end
  local bass = pcs[1]
  local flat = string.find(text, "b", 1, true) ~= nil
  local spell = flat and FLATS or SHARPS
  for k = 1, #pcs do
    local root = pcs[k]
    local ivs = {}
    for i, p in ipairs(pcs) do ivs[i] = (p - root + 12) % 12 end
    local steps = sorted(ivs)
    local shape = nil
    for _, s in ipairs(SHAPES) do
      if same_steps(s.steps, steps) then shape = s; break end
    end
    if shape ~= nil then
      local name = spell[root + 1] .. shape.name
      if root ~= bass then name = name .. "/" .. spell[bass + 1] end
      return name
    end
  end
  return "?"
end

local function spell_chord(root, shape, turn, flat)
  local spell = flat and FLATS or SHARPS
  local n = #shape.steps
  local names = {}
  for i = 0, n - 1 do
    names[i + 1] = spell[(root + shape.steps[(i + turn) % n + 1]) % 12 + 1]
  end
  return table.concat(names, " ")
end

local seed = 2024
local rounds = 400000
local unknown, slashed, letters = 0, 0, 0
for i = 0, rounds - 1 do
  seed = next_seed(seed)
  local root = seed % 12
  seed = next_seed(seed)
  local shape = SHAPES[seed % #SHAPES + 1]
  seed = next_seed(seed)
  local turn = seed % #shape.steps
  seed = next_seed(seed)
  local flat = seed % 2 == 0
  local text = spell_chord(root, shape, turn, flat)
  local name = name_chord(text)
  if name == "?" then unknown = unknown + 1 end
  if string.find(name, "/", 1, true) then slashed = slashed + 1 end
  letters = letters + #name
  st_add("name:" .. name, 1)
  st_add("shape:" .. shape.name, 1)
  if i % 40000 == 0 then print(text .. " => " .. name) end
end
print("unknown " .. unknown .. ", slashed " .. slashed .. ", letters " .. letters)
for _, s in ipairs(SHAPES) do
  local total = 0
  for r = 1, 12 do
    total = total + st_get("name:" .. SHARPS[r] .. s.name, 0)
    if FLATS[r] ~= SHARPS[r] then total = total + st_get("name:" .. FLATS[r] .. s.name, 0) end
  end
  print("shape '" .. s.name .. "' drawn " .. st_get("shape:" .. s.name, 0) .. ", named in root position " .. total)
end
print("C " .. st_get("name:C", 0) .. ", Am7 " .. st_get("name:Am7", 0) .. ", Bbmaj7/D " .. st_get("name:Bbmaj7/D", 0))
