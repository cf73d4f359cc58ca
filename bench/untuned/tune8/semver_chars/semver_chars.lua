-- Version texts read character by character, pre-release parts as tagged
-- tables, an insertion sort, a table standing for the key-value store
-- (same output as main.tovu).
local ALPHABET = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
local WORDS = {"alpha", "beta", "rc", "RC", "dev", "nightly", "a1", "beta-2"}
local store = {}

local function next_seed(s) return (s * 16807) % 2147483647 end

local function make_text(s)
  local s1 = next_seed(s)
  local s2 = next_seed(s1)
  local s3 = next_seed(s2)
  local s4 = next_seed(s3)
  local t = (s1 % 3) .. "." .. (s2 % 10) .. "." .. (s3 % 12)
  if s4 % 5 < 2 then t = t .. "-" .. WORDS[s4 % 8 + 1] end
  if s4 % 5 == 1 then t = t .. "." .. (s3 % 7) end
  if s4 % 5 == 2 then t = t .. "-" .. (s2 % 4) end
  if s4 % 9 == 0 then t = t .. "+sha." .. (s1 % 1000) end
  return t, s4
end

local function digit_value(c)
  local at = string.find("0123456789", c, 1, true)
  if at then return at - 1 end
  return -1
end

local function make_part(text, digits)
  if digits then return {num = tonumber(text)} end
  return {word = text}
end

local function parse(text)
  local nums = {0, 0, 0}
  local field = 1
  local pre = {}
  local part = ""
  local digits = true
  local build = ""
  local stage = "core"
  for i = 1, #text do
    local c = string.sub(text, i, i)
    if stage == "build" then
      build = build .. c
    elseif stage == "core" then
      if c == "." then field = field + 1
      elseif c == "-" then stage = "pre"
      elseif c == "+" then stage = "build"
      else nums[field] = nums[field] * 10 + digit_value(c) end
    else
      if c == "." or c == "+" then
        pre[#pre + 1] = make_part(part, digits)
        part = ""
        digits = true
        if c == "+" then stage = "build" end
      else
        part = part .. c
        if digit_value(c) < 0 then digits = false end
      end
    end
  end
  if part ~= "" then pre[#pre + 1] = make_part(part, digits) end
  return {nums = nums, pre = pre, build = build}
end

local function sign(d)
  if d < 0 then return -1 elseif d > 0 then return 1 else return 0 end
end

local function compare_words(a, b)
  for i = 1, #a do
    if i > #b then return 1 end
    local d = string.find(ALPHABET, string.sub(a, i, i), 1, true) - string.find(ALPHABET, string.sub(b, i, i), 1, true)
    if d ~= 0 then return sign(d) end
  end
  if #a < #b then return -1 end
  return 0
end

local function compare_part(a, b)
  if a.num then
    if b.num then return sign(a.num - b.num) end
    return -1
  end
  if b.num then return 1 end
  return compare_words(a.word, b.word)
end

local function compare(a, b)
  for k = 1, 3 do
    if a.nums[k] ~= b.nums[k] then return sign(a.nums[k] - b.nums[k]) end
  end
  if #a.pre == 0 then if #b.pre == 0 then return 0 else return 1 end end
  if #b.pre == 0 then return -1 end
  local k = 1
  while k <= #a.pre and k <= #b.pre do
    local c = compare_part(a.pre[k], b.pre[k])
    if c ~= 0 then return c end
    k = k + 1
  end
  return sign(#a.pre - #b.pre)
end

local function insertion_sort(xs)
  for i = 2, #xs do
    local item = xs[i]
    local j = i - 1
    while j >= 1 and compare(xs[j], item) > 0 do
      xs[j + 1] = xs[j]
      j = j - 1
    end
    xs[j + 1] = item
  end
  return xs
end

local function show(v)
  local t = table.concat(v.nums, ".")
  if #v.pre > 0 then
    local ps = {}
    for i = 1, #v.pre do
      local p = v.pre[i]
      if p.num then ps[i] = tostring(p.num) else ps[i] = p.word end
    end
    t = t .. "-" .. table.concat(ps, ".")
  end
  if v.build ~= "" then t = t .. "+" .. v.build end
  return t
end

local function line_key(round, v) return round .. ":" .. v.nums[1] .. "." .. v.nums[2] end

local s = 99
for round = 0, 9 do
  local versions = {}
  local n = 2000 + round * 100
  for _ = 1, n do
    local text
    text, s = make_text(s)
    local v = parse(text)
    versions[#versions + 1] = v
    local key = line_key(round, v)
    store[key] = (store[key] or 0) + 1
    local newest = store["newest " .. key] or ""
    if newest == "" then
      store["newest " .. key] = show(v)
    elseif compare(v, parse(newest)) > 0 then
      store["newest " .. key] = show(v)
    end
  end
  local sorted = insertion_sort(versions)
  print("round " .. round .. " oldest " .. show(sorted[1]) .. " newest " .. show(sorted[n]) .. " middle " .. show(sorted[math.floor(n / 2) + 1]))
  for major = 0, 2 do
    local line = ""
    for minor = 0, 9, 2 do
      local key = round .. ":" .. major .. "." .. minor
      line = line .. " " .. (store[key] or 0) .. "/" .. (store["newest " .. key] or "-")
    end
    print("  " .. major .. ".x" .. line)
  end
end
