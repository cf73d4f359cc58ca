-- Version texts split into records and sorted by a quicksort whose
-- partitions are filters with closures (same output as main.tovu).
local LETTERS = "0123456789abcdefghijklmnopqrstuvwxyz"
local TAGS = {"alpha", "beta", "rc", "snapshot", "m", "ea"}

local function next_seed(s) return (s * 16807) % 2147483647 end
local floor = math.floor

local function random_versions(count, seed)
  local out = {}
  local s = seed
  while #out < count do
    s = next_seed(s)
    local v = (s % 3) .. "." .. (floor(s / 7) % 9) .. "." .. (floor(s / 70) % 14)
    s = next_seed(s)
    local shape = s % 8
    if shape == 0 then v = v .. "-" .. TAGS[floor(s / 8) % 6 + 1] end
    if shape == 1 then v = v .. "-" .. TAGS[floor(s / 8) % 6 + 1] .. "." .. (floor(s / 50) % 20) end
    if shape == 2 then v = v .. "-" .. (floor(s / 8) % 5) end
    if shape == 3 then v = v .. "-rc." .. (floor(s / 8) % 3) .. "." .. TAGS[floor(s / 30) % 6 + 1] end
    if s % 11 == 0 then v = v .. "+" .. (floor(s / 11) % 500) end
    out[#out + 1] = v
  end
  return out
end

local function split(s, sep)
  local out = {}
  local from = 1
  while true do
    local at = string.find(s, sep, from, true)
    if not at then out[#out + 1] = string.sub(s, from); return out end
    out[#out + 1] = string.sub(s, from, at - 1)
    from = at + #sep
  end
end

local function map(xs, f)
  local out = {}
  for i = 1, #xs do out[i] = f(xs[i]) end
  return out
end

local function filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end

local function find(xs, f)
  for i = 1, #xs do if f(xs[i]) then return xs[i] end end
  return nil
end

local function ident(part)
  local value = tonumber(part) or 0
  if tostring(value) == part then return {numeric = true, value = value, word = part} end
  return {numeric = false, value = 0, word = part}
end

local function parse_version(raw)
  local main = split(raw, "+")[1]
  local halves = split(main, "-")
  local nums = split(halves[1], ".")
  local pre = {}
  if #halves > 1 then pre = map(split(halves[2], "."), ident) end
  return {major = tonumber(nums[1]), minor = tonumber(nums[2]), patch = tonumber(nums[3]), pre = pre, raw = raw}
end

local function cmp_num(a, b)
  if a < b then return -1 elseif a > b then return 1 else return 0 end
end

local function cmp_word(a, b)
  local i = 1
  local result = 0
  while result == 0 and i <= #a and i <= #b do
    result = cmp_num(string.find(LETTERS, string.sub(a, i, i), 1, true), string.find(LETTERS, string.sub(b, i, i), 1, true))
    i = i + 1
  end
  if result == 0 then return cmp_num(#a, #b) end
  return result
end

local function cmp_ident(a, b)
  if a.numeric and b.numeric then return cmp_num(a.value, b.value) end
  if a.numeric then return -1 end
  if b.numeric then return 1 end
  return cmp_word(a.word, b.word)
end

local function cmp_version(a, b)
  if a.major ~= b.major then return cmp_num(a.major, b.major) end
  if a.minor ~= b.minor then return cmp_num(a.minor, b.minor) end
  if a.patch ~= b.patch then return cmp_num(a.patch, b.patch) end
  local na, nb = #a.pre, #b.pre
  if na == 0 or nb == 0 then return cmp_num(nb, na) end
  local i = 1
  while i <= na and i <= nb do
    local c = cmp_ident(a.pre[i], b.pre[i])
    if c ~= 0 then return c end
    i = i + 1
  end
  return cmp_num(na, nb)
end

local function quick_sort(xs, cmp)
  if #xs < 2 then return xs end
  local pivot = xs[floor(#xs / 2) + 1]
  local smaller = filter(xs, function(v) return cmp(v, pivot) < 0 end)
  local same = filter(xs, function(v) return cmp(v, pivot) == 0 end)
  local larger = filter(xs, function(v) return cmp(v, pivot) > 0 end)
  local out = quick_sort(smaller, cmp)
  for i = 1, #same do out[#out + 1] = same[i] end
  local big = quick_sort(larger, cmp)
  for i = 1, #big do out[#out + 1] = big[i] end
  return out
end

local function text_of(v)
  local t = v.major .. "." .. v.minor .. "." .. v.patch
  if #v.pre > 0 then t = t .. "-" .. table.concat(map(v.pre, function(p) return p.word end), ".") end
  return t
end

for round = 0, 39 do
  local raws = random_versions(3000 + (round % 10) * 200, 4242 + round)
  local versions = map(raws, parse_version)
  local sorted = quick_sort(versions, function(a, b) return cmp_version(a, b) end)
  local stable = filter(sorted, function(v) return #v.pre == 0 end)
  local floor_v = parse_version("1.4.0-rc.1")
  local first_up = find(sorted, function(v) return cmp_version(v, floor_v) >= 0 end)
  local ones = filter(sorted, function(v) return v.major == 1 end)
  local oldest, newest = {}, {}
  for i = 1, 4 do
    oldest[i] = text_of(sorted[i])
    newest[i] = sorted[#sorted + 1 - i].raw
  end
  print("round " .. round .. ": " .. #sorted .. " sorted, " .. #stable .. " stable, " .. #ones .. " in 1.x")
  print("  oldest " .. table.concat(oldest, ", ") .. "; newest " .. table.concat(newest, ", "))
  print("  first at or after 1.4.0-rc.1: " .. first_up.raw .. "; newest 1.x: " .. text_of(ones[#ones]))
end
