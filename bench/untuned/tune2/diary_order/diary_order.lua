-- A diary's entries put in order of their dates, compared part by part.
local function nxt(s) return (s * 16807) % 2147483647 end
local function fmt(x) return string.format("%d", x) end

local function before(a, b)
  for i = 1, #a do
    if a[i] < b[i] then return true end
    if a[i] > b[i] then return false end
  end
  return false
end

local function insert_sorted(xs, e)
  xs[#xs + 1] = e
  local j = #xs
  while j > 1 and before(e.when, xs[j - 1].when) do
    xs[j] = xs[j - 1]
    j = j - 1
  end
  xs[j] = e
  return xs
end

local function join(t)
  local parts = {}
  for i = 1, #t do parts[i] = fmt(t[i]) end
  return table.concat(parts, "-")
end

local seed = 2027
local diary = {}
for batch = 0, 9 do
  for i = 1, 700 do
    seed = nxt(seed); local y = 2020 + seed % 7
    seed = nxt(seed); local m = 1 + seed % 12
    seed = nxt(seed); local d = 1 + seed % 28
    seed = nxt(seed)
    local when = {y, m, d, seed % 24, math.floor(seed / 24) % 60}
    diary = insert_sorted(diary, {when = when, title = "e" .. fmt(#diary), kind = seed % 5})
  end
  print("batch " .. fmt(batch) .. ": " .. fmt(#diary) .. " entries from " .. join(diary[1].when) .. " to " .. join(diary[#diary].when))
end
local kinds = {0, 0, 0, 0, 0}
for k = 1, #diary do kinds[diary[k].kind + 1] = kinds[diary[k].kind + 1] + 1 end
print("kinds [" .. table.concat({fmt(kinds[1]), fmt(kinds[2]), fmt(kinds[3]), fmt(kinds[4]), fmt(kinds[5])}, ", ") .. "] middle " .. diary[math.floor(#diary / 2) + 1].title)
