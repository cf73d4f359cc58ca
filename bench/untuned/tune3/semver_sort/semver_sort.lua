-- Release tags sorted by version: texts split on ".", parts turned into
-- numbers and compared part by part, a merge sort taking the order as a
-- function, duplicates dropped, and ranges of versions counted.
local function nxt(s) return (s * 16807) % 2147483647 end
local function fmt(x) return string.format("%d", x) end

local function make_tags(n)
  local out, seed = {}, 2024
  for i = 1, n do
    seed = nxt(seed); local major = seed % 4
    seed = nxt(seed); local minor = seed % 16
    seed = nxt(seed); local patch = seed % 24
    local tag = fmt(major) .. "." .. fmt(minor)
    if seed % 7 ~= 0 then tag = tag .. "." .. fmt(patch) end
    out[#out + 1] = tag
  end
  return out
end

local function split(s, sep)
  local out, from = {}, 1
  while true do
    local at = string.find(s, sep, from, true)
    if not at then out[#out + 1] = string.sub(s, from); return out end
    out[#out + 1] = string.sub(s, from, at - 1)
    from = at + #sep
  end
end

local function parts(tag)
  local pieces = split(tag, ".")
  local out = {}
  for i = 1, #pieces do out[#out + 1] = tonumber(pieces[i]) or 0 end
  return out
end

local function compare_parts(pa, pb)
  local n = math.max(#pa, #pb)
  for i = 1, n do
    local x, y = pa[i] or 0, pb[i] or 0
    if x < y then return -1 end
    if x > y then return 1 end
  end
  return 0
end

local function compare(a, b) return compare_parts(parts(a), parts(b)) end

local function merge(a, b, before)
  local out, i, j = {}, 1, 1
  while i <= #a and j <= #b do
    if before(b[j], a[i]) then out[#out + 1] = b[j]; j = j + 1
    else out[#out + 1] = a[i]; i = i + 1 end
  end
  while i <= #a do out[#out + 1] = a[i]; i = i + 1 end
  while j <= #b do out[#out + 1] = b[j]; j = j + 1 end
  return out
end

local function sort_by(xs, before)
  if #xs < 2 then return xs end
  local half = math.floor(#xs / 2)
  local left, right = {}, {}
  for i = 1, #xs do
    if i <= half then left[#left + 1] = xs[i] else right[#right + 1] = xs[i] end
  end
  return merge(sort_by(left, before), sort_by(right, before), before)
end

local function dedupe(sorted)
  local out = {}
  for i = 1, #sorted do
    if #out == 0 or compare(out[#out], sorted[i]) ~= 0 then out[#out + 1] = sorted[i] end
  end
  return out
end

local function count_in(tags, low, high)
  local n = 0
  for i = 1, #tags do
    if compare(tags[i], low) >= 0 and compare(tags[i], high) < 0 then n = n + 1 end
  end
  return n
end

local function show(tags, from, count)
  local out = {}
  for i = from + 1, from + count do out[#out + 1] = tags[i] end
  return table.concat(out, " ")
end

local function release_order(rels)
  local parsed = {}
  for i = 1, #rels do parsed[i] = {tag = rels[i], parts = parts(rels[i])} end
  local sorted = sort_by(parsed, function(a, b) return compare_parts(a.parts, b.parts) < 0 end)
  local out = {}
  for i = 1, #sorted do
    if i == 1 or compare_parts(sorted[i - 1].parts, sorted[i].parts) ~= 0 then out[#out + 1] = sorted[i].tag end
  end
  return out
end

for round = 0, 11 do
  local tags = make_tags(3000 + (round % 3) * 500)
  local newest_first = round % 2 == 1
  local sorted = sort_by(tags, function(a, b)
    if newest_first then return compare(a, b) > 0 else return compare(a, b) < 0 end
  end)
  local unique
  if round % 3 == 2 then unique = release_order(tags) else unique = dedupe(sorted) end
  print("round " .. fmt(round) .. " tags " .. fmt(#tags) .. " unique " .. fmt(#unique))
  print("  first " .. show(unique, 0, 6))
  print("  last " .. show(unique, #unique - 6, 6))
  local ranges = {{"1.2", "2.0.0"}, {"0.0.0", "1.0"}, {"2.15.0", "3.1.5"}, {"3.0.0", "9.0"}}
  for k = 1, #ranges do
    print("  " .. ranges[k][1] .. " to " .. ranges[k][2] .. ": " .. fmt(count_in(tags, ranges[k][1], ranges[k][2])))
  end
end
