-- Chords as MIDI pitch numbers folded into twelve-bit masks, turned to
-- each note as a root and found in a table of shapes; tallies in a table
-- of fixed keys and in a list of counts.

local NAMES = {"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"}

local store = {}
local function st_add(k, v) store[k] = (store[k] or 0) + v end
local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end

local function pow2(n)
  local p = 1
  for _ = 1, n do p = p * 2 end
  return p
end

local function has(mask, pc) return math.floor(mask / pow2(pc)) % 2 == 1 end

local function mask_of(steps)
  local m = 0
  for _, s in ipairs(steps) do
    if not has(m, s % 12) then m = m + pow2(s % 12) end
  end
  return m
end

local function Q(kind, s) return { kind = kind, s = s } end

local rows = {
  {{0, 4, 7}, Q(0, "")},
  {{0, 3, 7}, Q(0, "m")},
  {{0, 3, 6}, Q(0, "dim")},
  {{0, 4, 8}, Q(0, "aug")},
  {{0, 2, 7}, Q(2, "sus2")},
  {{0, 5, 7}, Q(2, "sus4")},
  {{0, 4, 7, 10}, Q(1, "7")},
  {{0, 4, 7, 11}, Q(1, "maj7")},
  {{0, 3, 7, 10}, Q(1, "m7")},
  {{0, 3, 6, 10}, Q(1, "m7b5")},
  {{0, 3, 6, 9}, Q(1, "dim7")},
  {{0, 3, 7, 11}, Q(1, "mMaj7")},
  {{0, 5, 7, 10}, Q(2, "7sus4")},
  {{0, 4, 7, 9}, Q(3, "6")},
  {{0, 2, 4, 7}, Q(3, "add9")},
  {{0, 3, 7, 9}, Q(3, "m6")},
}
local SHAPES = {}
for i, r in ipairs(rows) do SHAPES[i] = { mask = mask_of(r[1]), quality = r[2], size = #r[1] } end

local function turn(mask, root)
  local out = 0
  for pc = 0, 11 do
    if has(mask, pc) then out = out + pow2((pc - root + 12) % 12) end
  end
  return out
end

local function identify(pitches)
  local mask = 0
  for _ = 1, #pitches do st_add("notes", 1) end
  for i = 1, #pitches do
    local pc = pitches[i] % 12
    if not has(mask, pc) then mask = mask + pow2(pc) end
  end
  for root = 0, 11 do
    if has(mask, root) then
      local turned = turn(mask, root)
      for s = 1, #SHAPES do
        if SHAPES[s].mask == turned then return root, s - 1 end
      end
    end
  end
  return -1, -1
end

local function next_seed(s) return (s * 16807) % 2147483647 end

local seed = 17
local counts = {}
for i = 1, #SHAPES do counts[i] = 0 end
local rounds = 360000
local misses, sum_roots = 0, 0
for i = 0, rounds - 1 do
  seed = next_seed(seed)
  local root = seed % 12
  seed = next_seed(seed)
  local pick = seed % #SHAPES
  local shape = SHAPES[pick + 1]
  local pitches = {}
  for pc = 0, 11 do
    if has(shape.mask, pc) then
      seed = next_seed(seed)
      local octave = 3 + seed % 3
      pitches[#pitches + 1] = octave * 12 + (root + pc) % 12
    end
  end
  local froot, fshape = identify(pitches)
  if froot < 0 then
    misses = misses + 1
  else
    counts[fshape + 1] = counts[fshape + 1] + 1
    sum_roots = sum_roots + froot
    local q = SHAPES[fshape + 1].quality
    if q.kind == 0 then st_add("triads", 1)
    elseif q.kind == 1 then st_add("sevenths", 1)
    elseif q.kind == 2 then st_add("suspended", 1)
    else st_add("added", 1) end
    for _, p in ipairs(pitches) do
      if p < 48 then st_add("low", 1) else st_add("high", 1) end
    end
    if i % 36000 == 0 then
      print("[" .. table.concat(pitches, ", ") .. "] -> " .. NAMES[froot + 1] .. q.s .. " (kind " .. q.kind .. ")")
    end
  end
end
print("misses " .. misses .. ", roots " .. sum_roots)
for s = 1, #SHAPES do
  print(SHAPES[s].quality.s .. " mask " .. SHAPES[s].mask .. " count " .. counts[s])
end
print("triads " .. st_get("triads", 0) .. " sevenths " .. st_get("sevenths", 0) .. " suspended " .. st_get("suspended", 0) .. " added " .. st_get("added", 0))
print("low " .. st_get("low", 0) .. " high " .. st_get("high", 0) .. " notes " .. st_get("notes", 0))
