-- Chord symbols read character by character, spelled out and named back (see main.tovu).
local QUALITIES = {
  {symbol = "maj7", steps = {0, 4, 7, 11}},
  {symbol = "m7b5", steps = {0, 3, 6, 10}},
  {symbol = "dim7", steps = {0, 3, 6, 9}},
  {symbol = "dim", steps = {0, 3, 6}},
  {symbol = "aug", steps = {0, 4, 8}},
  {symbol = "sus4", steps = {0, 5, 7}},
  {symbol = "m7", steps = {0, 3, 7, 10}},
  {symbol = "m6", steps = {0, 3, 7, 9}},
  {symbol = "7", steps = {0, 4, 7, 10}},
  {symbol = "6", steps = {0, 4, 7, 9}},
  {symbol = "m", steps = {0, 3, 7}},
  {symbol = "", steps = {0, 4, 7}},
}
local LETTERS = "C D EF G A B"
local NAMES = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"}
local store = {}

local function rand(n)
  local s = ((store.seed or 5) * 48271) % 2147483647
  store.seed = s
  return s % n
end

local function read_note(text, at)
  local pc = string.find(LETTERS, text:sub(at + 1, at + 1), 1, true) - 1
  local used = 1
  local c = text:sub(at + 2, at + 2)
  if c == "#" then pc = pc + 1; used = 2 end
  if c == "b" then pc = pc + 11; used = 2 end
  return {pc % 12, used}
end

local function parse_symbol(text)
  local root = read_note(text, 0)
  local slash = string.find(text, "/", 1, true)
  local rest
  if slash == nil then rest = text:sub(root[2] + 1) else rest = text:sub(root[2] + 1, slash - 1) end
  local quality
  for _, q in ipairs(QUALITIES) do if q.symbol == rest then quality = q; break end end
  local bass = root[1]
  if slash ~= nil then bass = read_note(text, slash)[1] end
  return {root[1], quality, bass}
end

local function notes_of(parsed)
  local root, steps, bass = parsed[1], parsed[2].steps, parsed[3]
  local out = {bass}
  for _, s in ipairs(steps) do
    local n = (root + s) % 12
    if n ~= bass then out[#out + 1] = n end
  end
  return out
end

local function name_of(notes)
  for _, n in ipairs(notes) do
    for k = 0, 11 do
      if k == n then local key = "seen:" .. k; store[key] = (store[key] or 0) + 1 end
    end
  end
  for r = 0, 11 do
    for _, quality in ipairs(QUALITIES) do
      if #quality.steps == #notes then
        local missing = 0
        for _, s in ipairs(quality.steps) do
          local pc = (r + s) % 12
          local found = false
          for _, n in ipairs(notes) do if n == pc then found = true; break end end
          if not found then missing = missing + 1 end
        end
        if missing == 0 then
          local name = NAMES[r + 1] .. quality.symbol
          if notes[1] ~= r then name = name .. "/" .. NAMES[notes[1] + 1] end
          return name
        end
      end
    end
  end
  return "?"
end

local function symbol(root, quality, bass)
  local text = NAMES[root + 1] .. quality.symbol
  if bass ~= root then text = text .. "/" .. NAMES[bass + 1] end
  return text
end

local rounds = 100000
local same, renamed = 0, 0
for i = 0, rounds - 1 do
  local root = rand(12)
  local quality = QUALITIES[rand(#QUALITIES) + 1]
  local bass = (root + quality.steps[rand(#quality.steps) + 1]) % 12
  local text = symbol(root, quality, bass)
  local notes = notes_of(parse_symbol(text))
  local back = name_of(notes)
  if back == text then same = same + 1 else renamed = renamed + 1 end
  if i % 10000 == 0 then print(text .. " -> [" .. table.concat(notes, ", ") .. "] -> " .. back) end
end
print("same " .. same .. ", renamed " .. renamed)
for k = 0, 11 do print(NAMES[k + 1] .. " " .. (store["seen:" .. k] or 0)) end
print("seed " .. store.seed)
