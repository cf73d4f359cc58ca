-- A small function that scans the list it is given for an item equal to a
-- key and gives its index (or -1), called for many keys in a row.
local function index_of(xs, key)
  for i = 1, #xs do
    if xs[i] == key then return i - 1 end
  end
  return -1
end

local names = {}
for k = 0, 59 do names[#names + 1] = string.format("name%d", k * 7 % 60) end
local seed, total, missing = 1, 0, 0
for _ = 1, 200000 do
  seed = (seed * 1103 + 12345) % 65536
  local at = index_of(names, string.format("name%d", math.floor(seed / 64) % 64))
  if at < 0 then missing = missing + 1 else total = total + at end
end
print(total .. " " .. missing)
