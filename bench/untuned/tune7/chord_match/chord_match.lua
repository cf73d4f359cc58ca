-- Chords named by brute force (see main.tovu).
local function S(name, steps) return {name = name, steps = steps} end
local function shapes()
  return {S("maj", {0, 4, 7}), S("min", {0, 3, 7}), S("dim", {0, 3, 6}),
    S("aug", {0, 4, 8}), S("sus2", {0, 2, 7}), S("sus4", {0, 5, 7}),
    S("7", {0, 4, 7, 10}), S("maj7", {0, 4, 7, 11}), S("m7", {0, 3, 7, 10}),
    S("m7b5", {0, 3, 6, 10}), S("dim7", {0, 3, 6, 9}), S("6", {0, 4, 7, 9}),
    S("m6", {0, 3, 7, 9}), S("9", {0, 2, 4, 7, 10}), S("add9", {0, 2, 4, 7})}
end
local store = {}
local function rnd(n)
  local x = store.x or 1
  x = (x * 75 + 74) % 65537
  store.x = x
  return x % n
end
local function sort_list(xs)
  local a = {}
  for i = 1, #xs do a[i] = xs[i] end
  local n = #a
  for i = 1, n do
    local m = i
    for j = i + 1, n do if a[j] < a[m] then m = j end end
    if m ~= i then a[i], a[m] = a[m], a[i] end
  end
  return a
end
local function transpose(steps, root)
  local out = {}
  for i = 1, #steps do out[#out + 1] = (steps[i] + root) % 12 end
  return out
end
local function equal_lists(a, b)
  if #a ~= #b then return false end
  for i = 1, #a do if a[i] ~= b[i] then return false end end
  return true
end
local function invert(notes, k)
  local out = {}
  for i = 0, #notes - 1 do out[#out + 1] = notes[(i + k) % #notes + 1] end
  return out
end
local function name_chord(notes, tbl, letters)
  local want = sort_list(notes)
  for s = 1, #tbl do
    local shape = tbl[s]
    if #shape.steps == #want then
      for root = 0, 11 do
        if equal_lists(sort_list(transpose(shape.steps, root)), want) then
          local label = letters[root + 1] .. shape.name
          if notes[1] ~= root then label = label .. "/" .. letters[notes[1] + 1] end
          return {root, label}
        end
      end
    end
  end
  return {notes[1], "unknown"}
end
store.x = 11
local tbl = shapes()
local letters = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}
local moves = {}
for i = 0, 11 do moves[i] = 0 end
local kinds = {}
for n = 0, 6999 do
  local root = rnd(12)
  local before = -1
  local names = {}
  for c = 0, 3 do
    local shape = tbl[rnd(#tbl) + 1]
    local notes = invert(transpose(shape.steps, root), rnd(#shape.steps))
    local got = name_chord(notes, tbl, letters)
    local key = "name " .. got[2]
    if (store[key] or 0) == 0 then kinds[#kinds + 1] = got[2] end
    store[key] = (store[key] or 0) + 1
    if before >= 0 then
      local d = (got[1] - before + 12) % 12
      moves[d] = moves[d] + 1
    end
    before = got[1]
    names[#names + 1] = got[2]
    root = (root + rnd(12)) % 12
  end
  if n % 1000 == 0 then print(n .. ": " .. table.concat(names, " ")) end
end
print("kinds " .. #kinds)
local most, most_name = 0, ""
for i = 1, #kinds do
  local k = store["name " .. kinds[i]] or 0
  if k > most then most = k; most_name = kinds[i] end
end
print("most " .. most_name .. " " .. most)
for i = 0, 11 do print("move " .. i .. ": " .. moves[i]) end
print("x " .. store.x)
