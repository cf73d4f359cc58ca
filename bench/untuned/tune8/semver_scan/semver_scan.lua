-- Version texts compared by walking both texts byte by byte, sorted by a
-- bottom-up merge sort (same output as main.tovu).
local WORDS = {"alpha", "beta", "rc", "pre", "Beta", "canary", "alpha-1"}
local floor, byte, sub = math.floor, string.byte, string.sub

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_list(n, seed)
  local out = {}
  local s = seed
  for _ = 1, n do
    s = next_seed(s)
    local t = (s % 3) .. "." .. (floor(s / 3) % 15) .. "." .. (floor(s / 45) % 30)
    s = next_seed(s)
    local k = s % 12
    if k < 3 then t = t .. "-" .. WORDS[floor(s / 12) % 7 + 1] end
    if k == 1 then t = t .. "." .. (floor(s / 100) % 12) end
    if k == 2 then t = t .. "." .. (floor(s / 100) % 3) .. "." .. WORDS[floor(s / 1000) % 7 + 1] end
    if k == 3 then t = t .. "-" .. (floor(s / 12) % 10) end
    if s % 13 == 0 then t = t .. "+exp." .. (floor(s / 13) % 90) end
    out[#out + 1] = t
  end
  return out
end

local function read_number(t, i)
  local n = 0
  local c = byte(t, i)
  while c and c >= 48 and c <= 57 do
    n = n * 10 + (c - 48)
    i = i + 1
    c = byte(t, i)
  end
  return n, i
end

local function read_part(t, i)
  local from = i
  local numeric = true
  local c = byte(t, i)
  while c and c ~= 46 and c ~= 43 do
    if c < 48 or c > 57 then numeric = false end
    i = i + 1
    c = byte(t, i)
  end
  return sub(t, from, i - 1), numeric, i
end

local function compare_words(a, b)
  if a < b then return -1 end
  if a > b then return 1 end
  return 0
end

local function compare(a, b)
  local i, j = 1, 1
  for _ = 1, 3 do
    local x, xi = read_number(a, i)
    local y, yj = read_number(b, j)
    if x < y then return -1 end
    if x > y then return 1 end
    i, j = xi + 1, yj + 1
  end
  local pa = byte(a, i - 1) == 45
  local pb = byte(b, j - 1) == 45
  if not pa and not pb then return 0 end
  if not pa then return 1 end
  if not pb then return -1 end
  while true do
    local xw, xn, xe = read_part(a, i)
    local yw, yn, ye = read_part(b, j)
    local c
    if xn and yn then
      local p, q = tonumber(xw), tonumber(yw)
      if p < q then c = -1 elseif p > q then c = 1 else c = 0 end
    elseif xn then c = -1
    elseif yn then c = 1
    else c = compare_words(xw, yw) end
    local end_a = byte(a, xe) ~= 46
    local end_b = byte(b, ye) ~= 46
    if c ~= 0 then return c end
    if end_a and end_b then return 0 end
    if end_a then return -1 end
    if end_b then return 1 end
    i, j = xe + 1, ye + 1
  end
end

local function merge_runs(xs, from, mid, to, out)
  local i, j = from, mid
  while i < mid and j < to do
    if compare(xs[j], xs[i]) < 0 then
      out[#out + 1] = xs[j]; j = j + 1
    else
      out[#out + 1] = xs[i]; i = i + 1
    end
  end
  while i < mid do out[#out + 1] = xs[i]; i = i + 1 end
  while j < to do out[#out + 1] = xs[j]; j = j + 1 end
end

local function sort_versions(xs)
  local n = #xs
  local width = 1
  while width < n do
    local nxt = {}
    local from = 1
    while from <= n do
      local mid = math.min(from + width, n + 1)
      local to = math.min(from + 2 * width, n + 1)
      merge_runs(xs, from, mid, to, nxt)
      from = to
    end
    xs = nxt
    width = width * 2
  end
  return xs
end

local function core_of(t)
  local x, i = read_number(t, 1)
  local y, j = read_number(t, i + 1)
  local z = read_number(t, j + 1)
  return x .. "." .. y .. "." .. z
end

for round = 0, 47 do
  local sorted = sort_versions(make_list(3000 + (round % 3) * 500, 31 + round * 7))
  local ties = 0
  for i = 2, #sorted do
    if compare(sorted[i - 1], sorted[i]) == 0 then ties = ties + 1 end
  end
  print("round " .. round .. ": " .. #sorted .. " versions, " .. ties .. " equal to the one before")
  print("  lowest " .. sorted[1] .. " " .. sorted[2] .. " " .. sorted[3] .. "; highest " .. sorted[#sorted])
  local line = ""
  for m = 0, 2 do
    local best = ""
    for k = 1, #sorted do
      if read_number(sorted[k], 1) == m then best = sorted[k] end
    end
    line = line .. " " .. m .. ".x=" .. best .. " (" .. core_of(best) .. ")"
  end
  print(" " .. line)
end
