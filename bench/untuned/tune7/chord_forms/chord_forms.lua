-- Chord progressions named the long way round (see main.tovu).
local store = {}
local function copy(v)
  if type(v) ~= "table" then return v end
  local out = {}
  for k, x in pairs(v) do out[k] = copy(x) end
  return out
end

local function rng_next()
  local s = store.state or 1
  s = (s * 69069 + 1) % 4294967296
  store.state = s
  return math.floor(s / 65536)
end

local function pick(n) return rng_next() % n end

local function sort_by(xs, less)
  local out = copy(xs)
  for i = 2, #out do
    local j = i
    while j > 1 and less(out[j], out[j - 1]) do
      out[j], out[j - 1] = out[j - 1], out[j]
      j = j - 1
    end
  end
  return out
end

local function sort_nums(xs)
  return sort_by(xs, function(a, b) return a < b end)
end

local function uniq(xs)
  local out = {}
  for i = 1, #xs do
    if i == 1 or xs[i] ~= xs[i - 1] then out[#out + 1] = xs[i] end
  end
  return out
end

local function key_of(xs)
  local parts = {}
  for i = 1, #xs do parts[i] = tostring(xs[i]) end
  return table.concat(parts, ",")
end

local function build(root, steps, inv)
  local n = #steps
  local pcs = {}
  for k = 0, n - 1 do pcs[k + 1] = (root + steps[(k + inv) % n + 1]) % 12 end
  return pcs
end

local function identify(pcs, shapes, names)
  local set = uniq(sort_nums(pcs))
  local bass = pcs[1]
  for c = 1, #set do
    local r = set[c]
    local ivs = {}
    for i = 1, #set do ivs[i] = (set[i] - r + 12) % 12 end
    ivs = sort_nums(ivs)
    local k = key_of(ivs)
    local hit = nil
    for i = 1, #shapes do if shapes[i][2] == k then hit = shapes[i]; break end end
    if hit ~= nil then
      local label = names[r + 1] .. hit[1]
      if bass ~= r then label = string.format("%s/%s", label, names[bass + 1]) end
      return {r, label}
    end
  end
  return {bass, "?"}
end

local function add_count(counts, key)
  for i = 1, #counts do
    if counts[i].key == key then counts[i] = {key = key, n = counts[i].n + 1}; return counts end
  end
  counts[#counts + 1] = {key = key, n = 1}
  return counts
end

store.state = 31337
local names = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}
store.shapes = {
  {"maj", "0,4,7"}, {"m", "0,3,7"}, {"dim", "0,3,6"}, {"aug", "0,4,8"},
  {"7", "0,4,7,10"}, {"maj7", "0,4,7,11"}, {"m7", "0,3,7,10"},
  {"m7b5", "0,3,6,10"}, {"dim7", "0,3,6,9"}, {"sus4", "0,5,7"},
  {"9", "0,2,4,7,10"}, {"mmaj7", "0,3,7,11"},
}
local shapes = copy(store.shapes)
local steps = {}
for i = 1, #shapes do
  local st = {}
  for t in string.gmatch(shapes[i][2], "[^,]+") do st[#st + 1] = tonumber(t) end
  steps[i] = st
end
local counts, motions = {}, {}
local total = 0
for p = 0, 6999 do
  local root = pick(12)
  local last = -1
  local prog = {}
  for q = 0, 3 do
    local s = pick(#shapes) + 1
    local chord = build(root, steps[s], pick(#steps[s]))
    local id = identify(chord, copy(store.shapes), names)
    counts = add_count(counts, id[2])
    if last >= 0 then motions = add_count(motions, "up " .. (id[1] - last + 12) % 12) end
    last = id[1]
    prog[#prog + 1] = id[2]
    root = (root + 5 + pick(4) * 2) % 12
    total = total + 1
  end
  if p % 1400 == 0 then print(p .. " " .. table.concat(prog, " | ")) end
end
print("chords " .. total .. ", names " .. #counts)
local sc = sort_by(counts, function(a, b) return a.n > b.n end)
for i = 1, 8 do print(sc[i].key .. " " .. sc[i].n) end
local sm = sort_by(motions, function(a, b) return a.n > b.n end)
local parts = {}
for i = 1, #sm do parts[i] = sm[i].key .. "=" .. sm[i].n end
print(table.concat(parts, "; "))
print("state " .. store.state)
