-- Version texts parsed into records and sorted by semantic-version
-- precedence with a merge sort taking the compare function (same output
-- as main.tovu).
local WORDS = {"alpha", "beta", "rc", "pre", "dev", "preview", "b", "alpha2"}

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_versions(n, seed)
  local out = {}
  local s = seed
  for _ = 1, n do
    s = next_seed(s)
    local major = s % 4
    s = next_seed(s)
    local minor = s % 12
    s = next_seed(s)
    local patch = s % 16
    local text = major .. "." .. minor .. "." .. patch
    s = next_seed(s)
    local kind = s % 10
    if kind < 4 then
      s = next_seed(s)
      text = text .. "-" .. WORDS[s % #WORDS + 1]
      s = next_seed(s)
      if s % 3 ~= 0 then text = text .. "." .. (s % 11) end
    end
    if kind == 4 then
      s = next_seed(s)
      text = text .. "-" .. (s % 3) .. ".x" .. (s % 5)
    end
    s = next_seed(s)
    if s % 6 == 0 then text = text .. "+build." .. (s % 100) end
    out[#out + 1] = text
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

local function parse(text)
  local core = text
  local plus = string.find(core, "+", 1, true)
  if plus then core = string.sub(core, 1, plus - 1) end
  local pre = {}
  local dash = string.find(core, "-", 1, true)
  if dash then
    pre = split(string.sub(core, dash + 1), ".")
    core = string.sub(core, 1, dash - 1)
  end
  local nums = split(core, ".")
  return {major = tonumber(nums[1]), minor = tonumber(nums[2]), patch = tonumber(nums[3]), pre = pre, text = text}
end

local function is_number(part)
  local digits = true
  for i = 1, #part do
    if not string.find("0123456789", string.sub(part, i, i), 1, true) then digits = false end
  end
  return digits and #part > 0
end

local function compare_numbers(a, b)
  if a < b then return -1 end
  if a > b then return 1 end
  return 0
end

local function compare_words(a, b)
  local n = #a
  if #b < n then n = #b end
  for i = 1, n do
    local ca, cb = string.byte(a, i), string.byte(b, i)
    if ca ~= cb then return compare_numbers(ca, cb) end
  end
  return compare_numbers(#a, #b)
end

local function compare_part(a, b)
  local an, bn = is_number(a), is_number(b)
  if an and bn then return compare_numbers(tonumber(a), tonumber(b)) end
  if an then return -1 end
  if bn then return 1 end
  return compare_words(a, b)
end

local function compare_pre(pa, pb)
  if #pa == 0 and #pb == 0 then return 0 end
  if #pa == 0 then return 1 end
  if #pb == 0 then return -1 end
  for i = 1, #pa do
    if i > #pb then return 1 end
    local c = compare_part(pa[i], pb[i])
    if c ~= 0 then return c end
  end
  if #pa < #pb then return -1 end
  return 0
end

local function compare(a, b)
  local c = compare_numbers(a.major, b.major)
  if c ~= 0 then return c end
  c = compare_numbers(a.minor, b.minor)
  if c ~= 0 then return c end
  c = compare_numbers(a.patch, b.patch)
  if c ~= 0 then return c end
  return compare_pre(a.pre, b.pre)
end

local function merge(a, b, cmp)
  local out = {}
  local i, j = 1, 1
  while i <= #a and j <= #b do
    if cmp(b[j], a[i]) < 0 then
      out[#out + 1] = b[j]; j = j + 1
    else
      out[#out + 1] = a[i]; i = i + 1
    end
  end
  while i <= #a do out[#out + 1] = a[i]; i = i + 1 end
  while j <= #b do out[#out + 1] = b[j]; j = j + 1 end
  return out
end

local function merge_sort(xs, cmp)
  if #xs < 2 then return xs end
  local half = math.floor(#xs / 2)
  local left, right = {}, {}
  for i = 1, #xs do
    if i <= half then left[#left + 1] = xs[i] else right[#right + 1] = xs[i] end
  end
  return merge(merge_sort(left, cmp), merge_sort(right, cmp), cmp)
end

local function canonical(v)
  local t = v.major .. "." .. v.minor .. "." .. v.patch
  if #v.pre > 0 then t = t .. "-" .. table.concat(v.pre, ".") end
  return t
end

local function texts(vs, from, count)
  local out = {}
  for i = from + 1, from + count do out[#out + 1] = vs[i].text end
  return table.concat(out, " ")
end

local function newest_stable(sorted)
  for i = #sorted, 1, -1 do
    if #sorted[i].pre == 0 then return canonical(sorted[i]) end
  end
  return "none"
end

for round = 0, 39 do
  local tags = make_versions(4000 + (round % 4) * 1000, 7 + round * 1013)
  local versions = {}
  for i = 1, #tags do versions[i] = parse(tags[i]) end
  local newest_first = round % 2 == 1
  local sorted = merge_sort(versions, function(a, b) if newest_first then return compare(b, a) else return compare(a, b) end end)
  local distinct, pres = 1, 0
  for i = 1, #sorted do
    if i > 1 and compare(sorted[i - 1], sorted[i]) ~= 0 then distinct = distinct + 1 end
    if #sorted[i].pre > 0 then pres = pres + 1 end
  end
  print("round " .. round .. ": " .. #sorted .. " versions, " .. distinct .. " distinct, " .. pres .. " pre-releases")
  print("  first " .. texts(sorted, 0, 5))
  print("  last  " .. texts(sorted, #sorted - 5, 5))
  local asc = sorted
  if newest_first then asc = merge_sort(sorted, function(a, b) return compare(a, b) end) end
  print("  newest stable " .. newest_stable(asc))
end
