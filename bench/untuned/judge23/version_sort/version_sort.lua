-- Version numbers sorted the way people mean them: part by part as
-- numbers (1.10.2 comes after 1.9.7), missing parts count as 0, and a
-- pre-release (-beta3, -rc1) comes before its release.

local function next_seed(s) return (s * 16807) % 2147483647 end

local function parse_version(text)
  local core, tag = text:match("^([^-]+)-(.*)$")
  if not core then core = text end
  local rank, number = 2, 0
  if tag then
    if tag:sub(1, 4) == "beta" then rank, number = 0, tonumber(tag:sub(5))
    elseif tag:sub(1, 2) == "rc" then rank, number = 1, tonumber(tag:sub(3)) end
  end
  local parts = {}
  for p in core:gmatch("[^.]+") do parts[#parts + 1] = tonumber(p) end
  return { text = text, parts = parts, rank = rank, number = number }
end

-- -1, 0 or 1 as a comes before, with or after b.
local function compare(a, b)
  local n = math.max(#a.parts, #b.parts)
  for i = 1, n do
    local x = a.parts[i] or 0
    local y = b.parts[i] or 0
    if x < y then return -1 end
    if x > y then return 1 end
  end
  if a.rank ~= b.rank then return a.rank < b.rank and -1 or 1 end
  if a.number < b.number then return -1 end
  if a.number > b.number then return 1 end
  return 0
end

local function insertion_sort(xs)
  for i = 2, #xs do
    local v = xs[i]
    local j = i - 1
    while j >= 1 and compare(xs[j], v) > 0 do
      xs[j + 1] = xs[j]
      j = j - 1
    end
    xs[j + 1] = v
  end
  return xs
end

local function make_text(seed)
  local s = next_seed(seed)
  local text = string.format("%d", s % 13)
  s = next_seed(s)
  local count = 1 + s % 3
  for _ = 1, count do
    s = next_seed(s)
    local part = s % 23
    if part == 22 then part = 100 + s % 7 end
    text = text .. "." .. string.format("%d", part)
  end
  s = next_seed(s)
  local pick = s % 10
  if pick == 0 then text = text .. "-beta" .. string.format("%d", 1 + s % 4) end
  if pick == 1 then text = text .. "-rc" .. string.format("%d", 1 + s % 3) end
  return s, text
end

local seed = 777
local versions = {}
for i = 1, 7000 do
  local text
  seed, text = make_text(seed)
  versions[i] = parse_version(text)
end
local sorted = insertion_sort(versions)
local n = #sorted
local low, high = {}, {}
for k = 1, 8 do
  low[k] = sorted[k].text
  high[k] = sorted[n - 8 + k].text
end
print("lowest: " .. table.concat(low, " "))
print("highest: " .. table.concat(high, " "))
local distinct, checksum = 1, 0
for i = 2, n do
  if compare(sorted[i - 1], sorted[i]) ~= 0 then distinct = distinct + 1 end
  checksum = (checksum * 31 + #sorted[i].text * ((i - 1) % 97)) % 1000003
end
print(string.format("versions %d distinct %d checksum %d", n, distinct, checksum))
-- Ranges ">= lo, < hi", counted by comparing against every version.
for q = 0, 11 do
  local lo = parse_version(string.format("%d", q) .. ".9")
  local hi = parse_version(string.format("%d", q) .. ".10.0-rc1")
  local inside = 0
  for _, v in ipairs(sorted) do
    if compare(v, lo) >= 0 and compare(v, hi) < 0 then inside = inside + 1 end
  end
  print(string.format(">= %s < %s: %d", lo.text, hi.text, inside))
end
