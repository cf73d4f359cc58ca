-- Chords as MIDI numbers named from the text of their intervals (see main.tovu).
local NAMES = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"}
local QUALITIES = {
  {"maj", {0, 4, 7}},
  {"min", {0, 3, 7}},
  {"dim", {0, 3, 6}},
  {"aug", {0, 4, 8}},
  {"sus4", {0, 5, 7}},
  {"dom7", {0, 4, 7, 10}},
  {"maj7", {0, 4, 7, 11}},
  {"min7", {0, 3, 7, 10}},
  {"hdim7", {0, 3, 6, 10}},
  {"min6", {0, 3, 7, 9}},
}
local store = {}

local function intervals(xs)
  local out = {}
  for i = 1, #xs - 1 do out[i] = xs[i + 1] - xs[i] end
  return out
end

local function voiced(base, steps, inv)
  local n = #steps
  local out = {}
  for k = 0, n - 1 do
    if k + inv < n then out[k + 1] = base + steps[k + inv + 1] else out[k + 1] = base + steps[k + inv - n + 1] + 12 end
  end
  return out
end

local PATTERNS = {}
for _, q in ipairs(QUALITIES) do
  local steps = q[2]
  local n = #steps
  for inv = 0, n - 1 do
    PATTERNS[#PATTERNS + 1] = {key = table.concat(intervals(voiced(0, steps, inv)), ","), quality = q[1],
      inversion = inv, root_at = (n - inv) % n}
  end
end

local function rand(n)
  local s = ((store.lcg or 3) * 48271) % 2147483647
  store.lcg = s
  return s % n
end

local function sort(xs)
  local out = {}
  for i = 1, #xs do out[i] = xs[i] end
  for i = 2, #out do
    local j = i
    while j > 1 and out[j - 1] > out[j] do
      out[j], out[j - 1] = out[j - 1], out[j]
      j = j - 1
    end
  end
  return out
end

local function close_position(notes)
  local sorted = sort(notes)
  local bass = sorted[1]
  local out = {bass}
  local seen = {bass % 12}
  for i = 2, #sorted do
    local pc = sorted[i] % 12
    local found = false
    for k = 1, #seen do if seen[k] == pc then found = true; break end end
    if not found then
      seen[#seen + 1] = pc
      out[#out + 1] = bass + (sorted[i] - bass) % 12
    end
  end
  return sort(out)
end

local function spread(notes)
  local out = {}
  for i = 1, #notes do out[i] = notes[i] + 12 * rand(3) end
  return out
end

local function name(notes)
  local close = close_position(notes)
  local key = table.concat(intervals(close), ",")
  local p
  for i = 1, #PATTERNS do if PATTERNS[i].key == key then p = PATTERNS[i]; break end end
  if not p then return {"?", "none", 0} end
  local root = close[p.root_at + 1] % 12
  local text = NAMES[root + 1] .. " " .. p.quality
  if p.inversion > 0 then text = text .. " over " .. NAMES[close[1] % 12 + 1] end
  return {text, p.quality, p.inversion}
end

store.lcg = 4242
local rounds = 600000
local by_inversion = {0, 0, 0, 0}
local misses, checks = 0, 0
for r = 0, rounds - 1 do
  local q = QUALITIES[rand(#QUALITIES) + 1]
  local root = rand(12)
  local inv = rand(#q[2])
  local notes = spread(voiced(36 + root, q[2], inv))
  local got = name(notes)
  if got[2] ~= q[1] then misses = misses + 1 end
  by_inversion[got[3] + 1] = by_inversion[got[3] + 1] + 1
  store[got[1]] = (store[got[1]] or 0) + 1
  checks = checks + #got[1]
  if r % 60000 == 0 then print(r .. " " .. table.concat(notes, " ") .. " is " .. got[1] .. " (inversion " .. got[3] .. ")") end
end
print("by inversion [" .. table.concat(by_inversion, ", ") .. "]")
print("misses " .. misses .. ", name characters " .. checks)
print("C maj " .. (store["C maj"] or 0) .. ", A min over C " .. (store["A min over C"] or 0) .. ", B hdim7 over A " .. (store["B hdim7 over A"] or 0))
print("lcg " .. store.lcg)
