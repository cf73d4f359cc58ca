-- Chords as lists of note records, named by a text code of their steps
-- looked up in a store filled with the chord types; the key guessed from
-- counts of pitch classes; transposed with maps; the seed in the store.

local store = {}
local function st_get(k, d) local v = store[k]; if v == nil then return d end; return v end
local function st_set(k, v) store[k] = v end
local function st_has(k) if store[k] ~= nil then return 1 end return 0 end
local function st_add(k, v) local n = (store[k] or 0) + v; store[k] = n; return n end

local function map(xs, f) local out = {} for i = 1, #xs do out[i] = f(xs[i]) end return out end
local function iota(n) local out = {} for i = 1, n do out[i] = i - 1 end return out end

local function K(symbol, steps) return { symbol = symbol, steps = steps } end
local KINDS = {
  K("", {0, 4, 7}), K("m", {0, 3, 7}), K("dim", {0, 3, 6}), K("aug", {0, 4, 8}),
  K("sus2", {0, 2, 7}), K("sus4", {0, 5, 7}), K("7", {0, 4, 7, 10}), K("maj7", {0, 4, 7, 11}),
  K("m7", {0, 3, 7, 10}), K("m7b5", {0, 3, 6, 10}), K("dim7", {0, 3, 6, 9}), K("7sus4", {0, 5, 7, 10}),
}
local LETTERS = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"}
local MAJOR_STEPS = {0, 2, 4, 5, 7, 9, 11}
local MINOR_STEPS = {0, 2, 3, 5, 7, 8, 10}

local function random_below(n)
  local x = st_get("random seed", 7)
  x = (x * 16807 + 11) % 2147483647
  st_set("random seed", x)
  return x % n
end

local function note(pc) return { name = LETTERS[pc % 12 + 1], pc = pc % 12 } end

local function sorted_insert(xs, v)
  local out, placed = {}, false
  for i = 1, #xs do
    if not placed and v < xs[i] then out[#out + 1] = v; placed = true end
    out[#out + 1] = xs[i]
  end
  if not placed then out[#out + 1] = v end
  return out
end

local function code_of(steps) return table.concat(steps, ",") end

local function fill_codes()
  for _, k in ipairs(KINDS) do st_set("code:" .. code_of(k.steps), k.symbol) end
end

local function identify(notes)
  for i = 1, #notes do
    local root = notes[i].pc
    local steps = {}
    for _ in ipairs(notes) do st_add("steps looked at", 1) end
    for j = 1, #notes do steps = sorted_insert(steps, (notes[j].pc - root + 12) % 12) end
    local code = "code:" .. code_of(steps)
    if st_has(code) == 1 then return { root = root, symbol = st_get(code, ""), bass = notes[1].pc } end
  end
  return { unknown = #notes }
end

local function written(named)
  if named.unknown then return "?" .. named.unknown end
  if named.root == named.bass then return LETTERS[named.root + 1] .. named.symbol end
  return LETTERS[named.root + 1] .. named.symbol .. "/" .. LETTERS[named.bass + 1]
end

local function build(root, kind, turn)
  local n = #kind.steps
  return map(iota(n), function(j) return note(root + kind.steps[(j + turn) % n + 1]) end)
end

local function progression(key, minor)
  local scale = minor and MINOR_STEPS or MAJOR_STEPS
  return map(iota(8), function(j)
    local degree = random_below(7)
    local third = (scale[(degree + 2) % 7 + 1] - scale[degree + 1] + 12) % 12
    local fifth = (scale[(degree + 4) % 7 + 1] - scale[degree + 1] + 12) % 12
    local seventh = (scale[(degree + 6) % 7 + 1] - scale[degree + 1] + 12) % 12
    local steps
    if random_below(3) == 0 then steps = {0, third, fifth, seventh} else steps = {0, third, fifth} end
    local kind
    if random_below(5) == 0 then kind = KINDS[random_below(#KINDS) + 1] else kind = K("", steps) end
    return build(key + scale[degree + 1], kind, random_below(#kind.steps))
  end)
end

local function score(counts, key, steps)
  local total = 0
  for i = 1, 7 do total = total + counts[(key + steps[i]) % 12 + 1] end
  return total
end

local function guess(chords)
  local counts = map(iota(12), function(i) return 0 end)
  for c = 1, #chords do
    local ns = chords[c]
    for k = 1, #ns do counts[ns[k].pc + 1] = counts[ns[k].pc + 1] + 1 end
  end
  local best, best_score = "C major", -1
  for key = 0, 11 do
    local a = score(counts, key, MAJOR_STEPS)
    if a > best_score then best = LETTERS[key + 1] .. " major"; best_score = a end
    local b = score(counts, (key + 9) % 12, MINOR_STEPS)
    if b > best_score then best = LETTERS[(key + 9) % 12 + 1] .. " minor"; best_score = b end
  end
  return best
end

fill_codes()
local count = 12000
local same, unknown, width = 0, 0, 0
for p = 0, count - 1 do
  local key = random_below(12)
  local minor = random_below(2) == 1
  local chords = progression(key, minor)
  local names = map(chords, function(c) return written(identify(c)) end)
  local g = guess(chords)
  st_add("guess:" .. g, 1)
  local shift = 1 + random_below(11)
  local moved = map(chords, function(c) return map(c, function(n) return note(n.pc + shift) end) end)
  local moved_names = map(moved, function(c) return written(identify(c)) end)
  local back = map(moved, function(c) return map(c, function(n) return note(n.pc + 12 - shift) end) end)
  for j = 1, 8 do
    local a = names[j]
    if a:sub(1, 1) == "?" then unknown = unknown + 1 end
    if written(identify(back[j])) == a then same = same + 1 end
    width = width + #moved_names[j]
    st_add("chord:" .. a, 1)
  end
  if p % 1200 == 0 then
    print(LETTERS[key + 1] .. (minor and " minor" or " major") .. " (" .. g .. "): " .. table.concat(names, " ") .. " / " .. table.concat(moved_names, " "))
  end
end
print("same after the round trip " .. same .. ", unknown " .. unknown .. ", width " .. width .. ", steps looked at " .. st_get("steps looked at", 0))
for _, k in ipairs(KINDS) do
  print((k.symbol == "" and "major" or k.symbol) .. " on C " .. st_get("chord:C" .. k.symbol, 0) .. ", on A " .. st_get("chord:A" .. k.symbol, 0) .. ", on Bb " .. st_get("chord:Bb" .. k.symbol, 0))
end
for _, l in ipairs(LETTERS) do print(l .. " major " .. st_get("guess:" .. l .. " major", 0) .. ", " .. l .. " minor " .. st_get("guess:" .. l .. " minor", 0)) end
