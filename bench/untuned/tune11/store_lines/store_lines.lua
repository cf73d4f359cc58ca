-- Subtitle cues kept in a table, one text a key (the same program as
-- main.tovu).
local LINES = {"I never said the lighthouse was empty.", "Then who keeps the lamp burning every night?", "Nobody has climbed those stairs in years.", "You can hear the gears turning from the beach.", "Maybe the keeper never really left.", "We should go up there before the tide comes in."}
local store = {}
local function next_seed(s) return (s * 16807) % 2147483647 end
local function pad(n, w)
  local t = tostring(n)
  while #t < w do t = "0" .. t end
  return t
end
local function stamp(ms)
  local s = math.floor(ms / 1000)
  local m = math.floor(s / 60)
  return pad(m, 2) .. ":" .. pad(s % 60, 2) .. "," .. pad(ms % 1000, 3)
end
local function cue(i, start, text) return tostring(i) .. " " .. stamp(start) .. " --> " .. stamp(start + 2500) .. " " .. text end

local n = 300
for k = 0, n - 1 do store["cue" .. k] = cue(k, k * 3000, LINES[k % #LINES + 1]) end
local seed = 99
local total = 0
for _ = 1, 3000000 do
  seed = next_seed(seed)
  local a = seed % n
  seed = next_seed(seed)
  local b = seed % n
  local x = store["cue" .. a] or ""
  local y = store["cue" .. b] or ""
  total = (total + #x + #y) % 1000003
  if seed % 4 == 0 then
    store["cue" .. a] = y
    store["cue" .. b] = x
  end
  if seed % 16 == 1 then
    store["cue" .. a] = cue(a, a * 3000 + seed % 700, LINES[seed % #LINES + 1])
  end
end
print("total " .. total)
print(store["cue0"] or "")
print(store["cue" .. (n - 1)] or "")
