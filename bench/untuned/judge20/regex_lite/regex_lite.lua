-- A tiny regular expression matcher: literals, `.`, `*`, `+`, `?`,
-- and the anchors `^` and `$`, tried on random texts over a small alphabet.

local ALPHA = "abcd"

local function next_seed(x) return (x * 16807) % 2147483647 end

local function char_ok(pc, s, ti)
  if ti < #s then
    if pc == "." then return true end
    return pc == s:sub(ti + 1, ti + 1)
  end
  return false
end

local match_here

local function match_repeat(pc, least, re, ri, s, ti)
  local i, n = ti, 0
  while true do
    if n >= least and match_here(re, ri, s, i) then return true end
    if char_ok(pc, s, i) then
      i = i + 1
      n = n + 1
    else
      return false
    end
  end
end

match_here = function(re, ri, s, ti)
  if ri >= #re then return true end
  local pc = re:sub(ri + 1, ri + 1)
  if ri + 1 < #re then
    local op = re:sub(ri + 2, ri + 2)
    if op == "*" then return match_repeat(pc, 0, re, ri + 2, s, ti) end
    if op == "+" then return match_repeat(pc, 1, re, ri + 2, s, ti) end
    if op == "?" then
      if char_ok(pc, s, ti) and match_here(re, ri + 2, s, ti + 1) then return true end
      return match_here(re, ri + 2, s, ti)
    end
  end
  if pc == "$" and ri + 1 == #re then return ti == #s end
  if char_ok(pc, s, ti) then return match_here(re, ri + 1, s, ti + 1) end
  return false
end

local function search(re, s)
  if re:sub(1, 1) == "^" then
    if match_here(re, 1, s, 0) then return 0 end
    return -1
  end
  for ti = 0, #s do
    if match_here(re, 0, s, ti) then return ti end
  end
  return -1
end

local function make_text(seed, n)
  local s = ""
  for _ = 1, n do
    seed = next_seed(seed)
    local k = seed % 4
    s = s .. ALPHA:sub(k + 1, k + 1)
  end
  return s
end

local patterns = {"abc", "a.c", "^ab*c", "d+a+d", "b?cd$", "a.*d.*a", "^.*dd.*$",
                  "c+b+a+", "ab?a?b?c", "a*b*c*d*a*b", "^d.d.d", "x?a.b.c.d",
                  "dcba", ".a.a.a", "b*c*$", "aa*bb*cc*dd*"}
local texts = {}
local seed = 2027
for _ = 1, 2500 do
  seed = next_seed(seed)
  local n = 8 + seed % 40
  texts[#texts + 1] = make_text(seed, n)
end
print(string.format("texts %d first %s", #texts, texts[1]))
for _, p in ipairs(patterns) do
  local hits, possum = 0, 0
  for t = 1, #texts do
    local at = search(p, texts[t])
    if at >= 0 then
      hits = hits + 1
      possum = possum + at
    end
  end
  print(string.format("%s hits %d possum %d", p, hits, possum))
end
local found = 0
for _ = 1, 6 do
  for t = 1, #texts do
    for j = 1, #patterns do
      if search(patterns[j], texts[t]) >= 0 then found = found + 1 end
    end
  end
end
print(string.format("found %d", found))
