-- Progressions of eight chords in random keys, named from their note
-- names, the key guessed, moved and named again; the seed in a store.

local store = {}
local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end
local function st_set(k, v) store[k] = v end
local function st_add(k, v) local n = (store[k] or 0) + v; store[k] = n; return n end

local function T(name, steps) return { name = name, steps = steps } end
local TYPES = {
  T("", {0, 4, 7}), T("m", {0, 3, 7}), T("dim", {0, 3, 6}), T("aug", {0, 4, 8}),
  T("sus2", {0, 2, 7}), T("sus4", {0, 5, 7}), T("7", {0, 4, 7, 10}), T("maj7", {0, 4, 7, 11}),
  T("m7", {0, 3, 7, 10}), T("m7b5", {0, 3, 6, 10}), T("dim7", {0, 3, 6, 9}), T("mmaj7", {0, 3, 7, 11}),
}
local NAMES = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"}
local MAJOR = {0, 2, 4, 5, 7, 9, 11}

local function rnd(n)
  local s = st_get("seed", 12345)
  s = (s * 16807) % 2147483647
  st_set("seed", s)
  return s % n
end

local function map(xs, f) local out = {} for i = 1, #xs do out[i] = f(xs[i]) end return out end
local function filter(xs, f) local out = {} for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end return out end
local function find(xs, f) for i = 1, #xs do if f(xs[i]) then return xs[i] end end return nil end
local function iota(n) local out = {} for i = 1, n do out[i] = i - 1 end return out end

local BASE = { C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11 }
local function note_pc(name)
  local base = BASE[name:sub(1, 1)] or 0
  local acc = name:sub(2, 2)
  if acc == "#" then return (base + 1) % 12 end
  if acc == "b" then return (base + 11) % 12 end
  return base
end

local function same_list(a, b)
  if #a ~= #b then return false end
  for i = 1, #a do if a[i] ~= b[i] then return false end end
  return true
end

local function name_chord(names)
  local pcs = map(names, function(n) return note_pc(n) end)
  for i = 1, #pcs do
    local root = pcs[i]
    local ivs = map(pcs, function(p) return (p - root + 12) % 12 end)
    local steps = filter(iota(12), function(k) return find(ivs, function(x) return x == k end) ~= nil end)
    local t = find(TYPES, function(t) return same_list(t.steps, steps) end)
    if t ~= nil then
      local name = NAMES[root + 1] .. t.name
      if i ~= 1 then name = name .. "/" .. NAMES[pcs[1] + 1] end
      return name
    end
  end
  return "?"
end

local function spell(root, steps, turn)
  local n = #steps
  return map(iota(n), function(j) return NAMES[(root + steps[(j + turn) % n + 1]) % 12 + 1] end)
end

local function draw_chord(key)
  if rnd(4) == 0 then
    local t = TYPES[rnd(#TYPES) + 1]
    local root = rnd(12)
    return spell(root, t.steps, rnd(#t.steps))
  end
  local degree = rnd(7)
  local size = 3 + rnd(2)
  local root = (key + MAJOR[degree + 1]) % 12
  local steps = map(iota(size), function(j) return (MAJOR[(degree + 2 * j) % 7 + 1] - MAJOR[degree + 1] + 12) % 12 end)
  return spell(root, steps, rnd(size))
end

local function in_major(key, pc)
  local d = (pc - key + 12) % 12
  return find(MAJOR, function(m) return m == d end) ~= nil
end

local function guess_key(chords)
  for _, c in ipairs(chords) do for _ in ipairs(c) do st_add("seen", 1) end end
  local pcs = {}
  for i = 1, #chords do
    for _, p in ipairs(map(chords[i], function(n) return note_pc(n) end)) do pcs[#pcs + 1] = p end
  end
  local best, best_count = 0, -1
  for key = 0, 11 do
    local count = #filter(pcs, function(p) return in_major(key, p) end)
    if count > best_count then best = key; best_count = count end
  end
  return best
end

local function root_of(name)
  if #name > 1 then
    local two = name:sub(2, 2)
    if two == "#" or two == "b" then return note_pc(name:sub(1, 2)) end
  end
  return note_pc(name:sub(1, 1))
end

local rounds = 5000
local agree, unknown, key_right, letters = 0, 0, 0, 0
for r = 0, rounds - 1 do
  local key = rnd(12)
  local chords = map(iota(8), function(j) return draw_chord(key) end)
  local named = map(chords, function(c) return name_chord(c) end)
  local guess = guess_key(chords)
  if guess == key then key_right = key_right + 1 end
  st_add("key:" .. NAMES[guess + 1], 1)
  local shift = 1 + rnd(11)
  local moved = map(chords, function(c) return map(c, function(n) return NAMES[(note_pc(n) + shift) % 12 + 1] end) end)
  local renamed = map(moved, function(c) return name_chord(c) end)
  for j = 1, 8 do
    local a, b = named[j], renamed[j]
    if a == "?" then unknown = unknown + 1 end
    if a ~= "?" and (root_of(a) + shift) % 12 == root_of(b) then agree = agree + 1 end
    letters = letters + #b
    st_add("name:" .. a, 1)
  end
  if r % 500 == 0 then
    print(NAMES[key + 1] .. " -> " .. NAMES[guess + 1] .. ": " .. table.concat(named, " ") .. " | " .. table.concat(renamed, " "))
  end
end
print("agree " .. agree .. ", unknown " .. unknown .. ", keys right " .. key_right .. ", letters " .. letters .. ", notes " .. st_get("seen", 0))
for _, t in ipairs(TYPES) do
  local total = 0
  for k = 1, 12 do total = total + st_get("name:" .. NAMES[k] .. t.name, 0) end
  print("type '" .. t.name .. "' in root position " .. total)
end
for _, n in ipairs(NAMES) do print("key " .. n .. " " .. st_get("key:" .. n, 0)) end
