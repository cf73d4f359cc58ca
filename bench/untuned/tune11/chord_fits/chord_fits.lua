-- Progressions of eight chords in random keys, written as texts of note
-- names. Each chord is parsed back, named by the chord type whose
-- intervals all sound above one of its notes, the key guessed, and the
-- progression moved to another key and named again.

local TYPES = {
  {name = "", ivs = {0, 4, 7}},
  {name = "m", ivs = {0, 3, 7}},
  {name = "dim", ivs = {0, 3, 6}},
  {name = "aug", ivs = {0, 4, 8}},
  {name = "sus2", ivs = {0, 2, 7}},
  {name = "sus4", ivs = {0, 5, 7}},
  {name = "7", ivs = {0, 4, 7, 10}},
  {name = "maj7", ivs = {0, 4, 7, 11}},
  {name = "m7", ivs = {0, 3, 7, 10}},
  {name = "m7b5", ivs = {0, 3, 6, 10}},
  {name = "dim7", ivs = {0, 3, 6, 9}},
  {name = "6", ivs = {0, 4, 7, 9}},
}
local MAJOR = {0, 2, 4, 5, 7, 9, 11}

local store = {}
local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end
local function st_add(k, n) store[k] = (store[k] or 0) + n end

local function rnd(n)
  local s = st_get("seed", 2027)
  s = (s * 16807) % 2147483647
  store["seed"] = s
  return s % n
end

local SHARP = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}
local FLAT = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"}
local function note_name(pc, flats)
  if flats then return FLAT[pc + 1] end
  return SHARP[pc + 1]
end

local BASE = {C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11}
local function parse_note(t)
  local base = BASE[t:sub(1, 1)]
  if base == nil then return nil, "unknown note '" .. t .. "'" end
  local a = t:sub(2, 2)
  local shift
  if a == "#" then shift = 1 elseif a == "b" then shift = 11 elseif a == "" then shift = 0
  else return nil, "bad accidental in '" .. t .. "'" end
  return (base + shift) % 12
end

local function split(text)
  local out = {}
  for w in string.gmatch(text, "[^ ]+") do out[#out + 1] = w end
  return out
end

local function parse_chord(text)
  local words = split(text)
  local pcs = {}
  for i = 1, #words do
    local pc, e = parse_note(words[i])
    if pc == nil then return nil, e end
    pcs[#pcs + 1] = pc
  end
  return pcs
end

local function has(xs, v)
  for i = 1, #xs do if xs[i] == v then return true end end
  return false
end

local function fits(t, root, pcs)
  if #t.ivs ~= #pcs then return false end
  for _, iv in ipairs(t.ivs) do
    if not has(pcs, (root + iv) % 12) then return false end
  end
  return true
end

local function name_chord(text, flats)
  local pcs, e = parse_chord(text)
  if pcs == nil then
    st_add("errors", 1)
    return {text = text, name = "?", root = -1, kind = e}
  end
  for i = 1, #pcs do
    local root = pcs[i]
    for _, t in ipairs(TYPES) do
      if fits(t, root, pcs) then
        local name = note_name(root, flats) .. t.name
        if i > 1 then name = name .. "/" .. note_name(pcs[1], flats) end
        return {text = text, name = name, root = root, kind = t.name}
      end
    end
  end
  return {text = text, name = "?", root = -1, kind = "none"}
end

local FLATKEY = {[1] = true, [3] = true, [5] = true, [8] = true, [10] = true}
local function flat_key(key) return FLATKEY[key] == true end

local function degree_type(degree, seventh)
  local tri = {0, 1, 1, 0, 0, 1, 2}
  local sev = {7, 8, 8, 7, 6, 8, 9}
  if seventh then return TYPES[sev[degree + 1] + 1] end
  return TYPES[tri[degree + 1] + 1]
end

local function chord_text(root, t, turn, flats)
  local n = #t.ivs
  local names = {}
  for j = 0, n - 1 do
    names[#names + 1] = note_name((root + t.ivs[(j + turn) % n + 1]) % 12, flats)
  end
  return table.concat(names, " ")
end

local function make_progression(key, flats)
  local texts = {}
  for c = 1, 8 do
    local text
    if rnd(7) == 0 then
      local t = TYPES[rnd(12) + 1]
      local root = rnd(12)
      text = chord_text(root, t, rnd(#t.ivs), flats)
    else
      local degree = rnd(7)
      local t = degree_type(degree, rnd(2) == 1)
      text = chord_text((key + MAJOR[degree + 1]) % 12, t, rnd(#t.ivs), flats)
    end
    if rnd(60) == 0 then text = text .. " H" end
    texts[#texts + 1] = text
  end
  return texts
end

local function in_major(d) return has(MAJOR, d) end

local function guess_key(named)
  for k = 0, 11 do
    for _, r in ipairs(named) do
      if r.root >= 0 and in_major((r.root - k + 12) % 12) then st_add("hits", 1) end
    end
  end
  local best_root, best_score = 0, -1
  for k = 0, 11 do
    local n = 0
    for _, r in ipairs(named) do
      if r.root >= 0 and in_major((r.root - k + 12) % 12) then n = n + 1 end
    end
    if n > best_score then best_root, best_score = k, n end
  end
  return best_root
end

local function move_text(text, shift, flats)
  local pcs = parse_chord(text)
  if pcs == nil then return text end
  local out = {}
  for i = 1, #pcs do out[i] = note_name((pcs[i] + shift) % 12, flats) end
  return table.concat(out, " ")
end

local function names_of(rs)
  local out = {}
  for i = 1, #rs do out[i] = rs[i].name end
  return table.concat(out, " ")
end

local total = 12000
local moved_ok = 0
for p = 0, total - 1 do
  local key = rnd(12)
  local flats = flat_key(key)
  local texts = make_progression(key, flats)
  local named = {}
  for i = 1, 8 do named[i] = name_chord(texts[i], flats) end
  for i = 1, 8 do st_add("kind:" .. named[i].kind, 1) end
  local guess = guess_key(named)
  if guess == key then st_add("key right", 1) end
  local shift = 1 + rnd(11)
  local to_key = (key + shift) % 12
  local flats2 = flat_key(to_key)
  local renamed = {}
  for i = 1, 8 do renamed[i] = name_chord(move_text(texts[i], shift, flats2), flats2) end
  for i = 1, 8 do
    local a, b = named[i], renamed[i]
    if a.kind == b.kind and (a.root < 0 or (a.root + shift) % 12 == b.root) then
      moved_ok = moved_ok + 1
    end
    st_add("chord:" .. b.name, 1)
  end
  if p % 1000 == 0 then
    print(p .. " key " .. note_name(key, flats) .. " guess " .. note_name(guess, flats) .. ": " .. names_of(named))
    print("  moved to " .. note_name(to_key, flats2) .. ": " .. names_of(renamed))
  end
end
print("moved alike " .. moved_ok .. " of " .. total * 8)
print("keys right " .. st_get("key right", 0) .. ", errors " .. st_get("errors", 0) .. ", hits " .. st_get("hits", 0))
for _, t in ipairs(TYPES) do print("kind '" .. t.name .. "': " .. st_get("kind:" .. t.name, 0)) end
for _, n in ipairs({"C", "G", "Am", "F", "Dm7", "G7", "Bdim", "Bbmaj7", "Ebm7b5"}) do
  print("chord " .. n .. ": " .. st_get("chord:" .. n, 0))
end
