-- Race results sorted two ways with merge sorts written by hand.
local SYL = {"ka", "lo", "mi", "ne", "ru", "sa", "to", "vi", "be", "do", "fa", "gu"}
local CLUBS = {"North", "South", "East", "West", "Harbour", "Hill"}
local LETTERS = "abcdefghijklmnopqrstuvwxyz"

local function next_seed(s) return (s * 16807) % 2147483647 end

local function name_before(a, b)
  local i = 1
  while i <= #a and i <= #b do
    local ca = string.find(LETTERS, string.sub(a, i, i), 1, true)
    local cb = string.find(LETTERS, string.sub(b, i, i), 1, true)
    if ca ~= cb then return ca < cb end
    i = i + 1
  end
  return #a < #b
end

local function by_time(a, b)
  if a.time ~= b.time then return a.time < b.time end
  return a.bib < b.bib
end

local function by_name(a, b)
  if a.name ~= b.name then return name_before(a.name, b.name) end
  return a.time < b.time
end

local function merge(a, b)
  local out = {}
  local i, j = 1, 1
  while i <= #a and j <= #b do
    if by_time(b[j], a[i]) then
      out[#out + 1] = b[j]
      j = j + 1
    else
      out[#out + 1] = a[i]
      i = i + 1
    end
  end
  while i <= #a do
    out[#out + 1] = a[i]
    i = i + 1
  end
  while j <= #b do
    out[#out + 1] = b[j]
    j = j + 1
  end
  return out
end

local function sort_by_time(xs)
  local n = #xs
  if n < 2 then return xs end
  local mid = math.floor(n / 2)
  local left, right = {}, {}
  local k = 1
  while k <= mid do
    left[#left + 1] = xs[k]
    k = k + 1
  end
  while k <= n do
    right[#right + 1] = xs[k]
    k = k + 1
  end
  return merge(sort_by_time(left), sort_by_time(right))
end

local function sort_by_name(xs)
  local n = #xs
  local src = xs
  local dst = {}
  for q = 1, n do dst[q] = xs[q] end
  local width = 1
  while width < n do
    local lo = 0
    local k = 0
    while lo < n do
      local mid = math.min(lo + width, n)
      local hi = math.min(lo + 2 * width, n)
      local i, j = lo, mid
      while i < mid and j < hi do
        if by_name(src[j + 1], src[i + 1]) then
          dst[k + 1] = src[j + 1]
          j = j + 1
        else
          dst[k + 1] = src[i + 1]
          i = i + 1
        end
        k = k + 1
      end
      while i < mid do
        dst[k + 1] = src[i + 1]
        i = i + 1
        k = k + 1
      end
      while j < hi do
        dst[k + 1] = src[j + 1]
        j = j + 1
        k = k + 1
      end
      lo = hi
    end
    src, dst = dst, src
    if src == xs then
      -- keep the caller's list as it was
      local c = {}
      for q = 1, n do c[q] = src[q] end
      src = c
    end
    if dst == xs then
      local c = {}
      for q = 1, n do c[q] = dst[q] end
      dst = c
    end
    width = width * 2
  end
  return src
end

local n = 60000
local seed = 4012027
local runners = {}
for i = 0, n - 1 do
  seed = next_seed(seed)
  local name = SYL[seed % 12 + 1]
  seed = next_seed(seed)
  name = name .. SYL[seed % 12 + 1]
  seed = next_seed(seed)
  name = name .. SYL[seed % 12 + 1]
  seed = next_seed(seed)
  local time = 7200 + seed % 9000
  seed = next_seed(seed)
  runners[#runners + 1] = {bib = i + 1, time = time, name = name, club = CLUBS[seed % 6 + 1]}
end
local check = 0
for rounds = 0, 2 do
  local fast = sort_by_time(runners)
  local named = sort_by_name(runners)
  for k = 1, n do
    check = (check * 7 + fast[k].bib + named[k].bib * 3) % 1000003
  end
  print(string.format("round %d: first %d %d, last %d %d; by name %s %d .. %s %d", rounds,
    fast[1].bib, fast[1].time, fast[n].bib, fast[n].time, named[1].name, named[1].bib, named[n].name, named[n].bib))
  runners[#runners + 1] = {bib = n + rounds + 1, time = 7200, name = "kaka", club = "North"}
  n = n + 1
end
print(string.format("runners %d, check %d", #runners, check))
