-- Parcels sorted again and again by different keys.
local function nxt(s) return (s * 16807) % 2147483647 end
local function fmt(x) return string.format("%d", x) end

local function make_parcels(n)
  local out, seed = {}, 4242
  for i = 0, n - 1 do
    seed = nxt(seed); local zone = seed % 9
    seed = nxt(seed); local weight = seed % 5000
    seed = nxt(seed); local due = seed % 400
    out[#out + 1] = {id = i, zone = zone, weight = weight, due = due, label = "P" .. fmt(i)}
  end
  return out
end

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
  local n = #xs
  if n < 2 then return xs end
  local half = math.floor(n / 2)
  local left, right = {}, {}
  for i = 1, n do
    if i <= half then left[#left + 1] = xs[i] else right[#right + 1] = xs[i] end
  end
  return merge(sort_by(left, before), sort_by(right, before), before)
end

local function by_field(name)
  if name == "zone" then return function(a, b) return a.zone < b.zone end
  elseif name == "weight" then return function(a, b) return a.weight < b.weight end
  elseif name == "due" then return function(a, b) return a.due < b.due end
  else return function(a, b) return a.id < b.id end end
end

local function then_by(first, second)
  return function(a, b) return first(a, b) or (not first(b, a) and second(a, b)) end
end

local function checksum(xs)
  local c = 0
  for i = 1, #xs do c = (c * 31 + xs[i].id) % 1000003 end
  return c
end

local ps = make_parcels(20000)
local orders = {by_field("zone"), by_field("weight"), by_field("due"),
                then_by(by_field("zone"), by_field("due")),
                then_by(by_field("due"), then_by(by_field("zone"), by_field("weight")))}
for k = 1, #orders do
  local sorted = sort_by(ps, orders[k])
  print("order " .. fmt(k - 1) .. ": first " .. sorted[1].label .. " last " .. sorted[#sorted].label .. " check " .. fmt(checksum(sorted)))
end
local heavy = 0
for i = 1, #ps do if ps[i].weight > 4000 then heavy = heavy + 1 end end
print("heavy " .. fmt(heavy))
