-- A random walk of chords written as texts of note names (see main.tovu).
local NOTES = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"}
local POW = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048}
local TABLE = {
  {"maj", "0 4 7"}, {"min", "0 3 7"}, {"dim", "0 3 6"}, {"aug", "0 4 8"},
  {"sus4", "0 5 7"}, {"dom7", "0 4 7 10"}, {"maj7", "0 4 7 11"},
  {"min7", "0 3 7 10"}, {"hdim7", "0 3 6 10"}, {"dim7", "0 3 6 9"},
  {"minmaj7", "0 3 7 11"}, {"dom9", "0 2 4 7 10"}, {"maj9", "0 2 4 7 11"},
  {"min9", "0 2 3 7 10"}, {"dom7sus4", "0 5 7 10"},
}
local store = {}

local function next_rand(n)
  local s = ((store.walk_seed or 99) * 16807) % 2147483647
  store.walk_seed = s
  return math.floor(s / 7) % n
end

local function has(mask, pc) return math.floor(mask / POW[pc + 1]) % 2 == 1 end

local function turned(mask, r)
  local out = 0
  for pc = 0, 11 do
    if has(mask, pc) then out = out + POW[(pc - r + 12) % 12 + 1] end
  end
  return out
end

local function pc_of(name)
  for i = 0, 11 do if NOTES[i + 1] == name then return i end end
  return -1
end

local function split(text)
  local out = {}
  for piece in string.gmatch(text, "[^ ]+") do out[#out + 1] = piece end
  return out
end

local function steps_of(text)
  local out = {}
  for _, t in ipairs(split(text)) do out[#out + 1] = tonumber(t) end
  return out
end

local function spell(root, steps, inv)
  local n = #steps
  local names = {}
  for k = 0, n - 1 do names[#names + 1] = NOTES[(root + steps[(k + inv) % n + 1]) % 12 + 1] end
  return table.concat(names, " ")
end

local function mask_of(text)
  local m = 0
  local parts = split(text)
  for i = 1, #parts do
    local pc = pc_of(parts[i])
    if not has(m, pc) then m = m + POW[pc + 1] end
  end
  return m
end

local function name_of(text)
  local mask = mask_of(text)
  local bass = pc_of(split(text)[1])
  for r = 0, 11 do
    if has(mask, r) then
      local key = "shape:" .. turned(mask, r)
      if store[key] ~= nil then
        local q = store[key]
        local nm = NOTES[r + 1] .. q
        if bass ~= r then nm = nm .. "/" .. NOTES[bass + 1] end
        return {r, q, nm}
      end
    end
  end
  return {bass, "none", "?"}
end

local function bump(pairs, q)
  for i = 1, #pairs do
    if pairs[i][1] == q then pairs[i] = {q, pairs[i][2] + 1}; return pairs end
  end
  pairs[#pairs + 1] = {q, 1}
  return pairs
end

store.walk_seed = 4242
for t = 1, #TABLE do
  local steps = steps_of(TABLE[t][2])
  local m = 0
  for k = 1, #steps do m = m + POW[steps[k] + 1] end
  store["shape:" .. m] = TABLE[t][1]
end
local motion = {}
for k = 0, 11 do motion[k] = 0 end
local quality = {}
local names = {}
local walks = 7000
local root = 0
local text, got
for w = 0, walks - 1 do
  local prev = -1
  for c = 0, 3 do
    local entry = TABLE[next_rand(#TABLE) + 1]
    local steps = steps_of(entry[2])
    text = spell(root, steps, next_rand(#steps))
    got = name_of(text)
    quality = bump(quality, got[2])
    local key = "count:" .. got[3]
    if (store[key] or 0) == 0 then names[#names + 1] = got[3] end
    store[key] = (store[key] or 0) + 1
    if prev >= 0 then
      local mv = (got[1] - prev + 12) % 12
      motion[mv] = motion[mv] + 1
    end
    prev = got[1]
    root = (root + next_rand(12)) % 12
  end
  if w % 1750 == 0 then print(string.format("walk %d: %s ends on %s", w, text, got[3])) end
end
print("names " .. #names)
for i = 1, #quality do print(quality[i][1] .. " " .. quality[i][2]) end
local line = {}
for i = 0, 11 do line[#line + 1] = i .. ":" .. motion[i] end
print(table.concat(line, " "))
local top = {}
for i = 1, #names do
  local n = store["count:" .. names[i]] or 0
  if n >= 70 then top[#top + 1] = names[i] .. "=" .. n end
end
print(table.concat(top, ", "))
print("seed " .. store.walk_seed)
