-- A glob matcher (*, ?, [abc], [a-z], [!x]) run over a long list of
-- generated file paths: how many paths each pattern takes, the first few
-- it takes, and how many patterns take each path.

local function next_rand(s) return (s * 48271) % 2147483647 end

local dirs = { "src", "lib", "docs", "tests", "build", "assets/img", "assets/snd", "tools" }
local stems = { "main", "util", "parser", "lexer", "config", "readme", "index", "test_io",
                "data", "image", "sound_fx", "notes" }
local exts = { "c", "h", "lua", "md", "txt", "png", "wav", "json", "tovu", "o" }

local function make_paths(seed, n)
  local s = seed
  local paths = {}
  for _ = 1, n do
    s = next_rand(s)
    local d = dirs[s % #dirs + 1]
    s = next_rand(s)
    local stem = stems[s % #stems + 1]
    s = next_rand(s)
    local e = exts[s % #exts + 1]
    s = next_rand(s)
    local tag = ""
    if s % 3 == 0 then
      s = next_rand(s)
      tag = "_" .. (s % 120)
    end
    paths[#paths + 1] = d .. "/" .. stem .. tag .. "." .. e
  end
  return paths
end

-- Tokens: {kind = "lit", ch = c}, {kind = "any"}, {kind = "star"},
-- {kind = "class", set = text, negated = bool}.
local function parse(pattern)
  local toks = {}
  local i = 1
  local n = #pattern
  while i <= n do
    local c = pattern:sub(i, i)
    if c == "*" then
      if #toks == 0 or toks[#toks].kind ~= "star" then
        toks[#toks + 1] = { kind = "star" }
      end
      i = i + 1
    elseif c == "?" then
      toks[#toks + 1] = { kind = "any" }
      i = i + 1
    elseif c == "[" then
      i = i + 1
      local negated = false
      if pattern:sub(i, i) == "!" then
        negated = true
        i = i + 1
      end
      local set = {}
      while i <= n and pattern:sub(i, i) ~= "]" do
        local lo = pattern:sub(i, i)
        if i + 2 <= n and pattern:sub(i + 1, i + 1) == "-" and pattern:sub(i + 2, i + 2) ~= "]" then
          local hi = pattern:sub(i + 2, i + 2)
          for b = lo:byte(), hi:byte() do set[#set + 1] = string.char(b) end
          i = i + 3
        else
          set[#set + 1] = lo
          i = i + 1
        end
      end
      i = i + 1
      toks[#toks + 1] = { kind = "class", set = table.concat(set), negated = negated }
    else
      toks[#toks + 1] = { kind = "lit", ch = c }
      i = i + 1
    end
  end
  return toks
end

local function takes(tok, c)
  local kind = tok.kind
  if kind == "lit" then return tok.ch == c end
  if kind == "any" then return true end
  if kind == "class" then return (tok.set:find(c, 1, true) ~= nil) ~= tok.negated end
  return false
end

-- Greedy matching that goes back to the last star on a mismatch.
local function glob(toks, name)
  local np, nn = #toks, #name
  local p, n = 1, 1
  local star, mark = 0, 0
  while n <= nn do
    local c = name:sub(n, n)
    local advanced = false
    if p <= np then
      local t = toks[p]
      if t.kind == "star" then
        star = p
        mark = n
        p = p + 1
        advanced = true
      elseif takes(t, c) then
        p = p + 1
        n = n + 1
        advanced = true
      end
    end
    if not advanced then
      if star == 0 then return false end
      p = star + 1
      mark = mark + 1
      n = mark
    end
  end
  while p <= np do
    if toks[p].kind ~= "star" then return false end
    p = p + 1
  end
  return true
end

local patterns = {
  "*.c", "src/*.[ch]", "*/test_*", "*_?.*", "*_??.*", "assets/*/*.png",
  "*[0-9][0-9].*", "[!s]*.md", "*a*e*i*", "lib/*.lua", "*.tovu", "docs/readme*",
  "*/[a-m]*.json", "*o*o*o*", "build/*.o", "*s*_*x*", "*.?", "t*/*[!a-z]*.*",
  "*[!a-z0-9_./]*", "*",
}

local paths = make_paths(2718, 24000)
local compiled = {}
for i = 1, #patterns do compiled[i] = parse(patterns[i]) end

local per_path = {}
for i = 1, #paths do per_path[i] = 0 end
local check = 0
for k = 1, #patterns do
  local count = 0
  local first = {}
  for i = 1, #paths do
    if glob(compiled[k], paths[i]) then
      count = count + 1
      per_path[i] = per_path[i] + 1
      check = (check * 3 + i) % 1000000007
      if #first < 3 then first[#first + 1] = paths[i] end
    end
  end
  print(string.format("%-16s %6d  %s", patterns[k], count, table.concat(first, " ")))
end

local hist = {}
for i = 0, #patterns do hist[i] = 0 end
for i = 1, #paths do hist[per_path[i]] = hist[per_path[i]] + 1 end
local line = {}
for i = 0, #patterns do
  if hist[i] > 0 then line[#line + 1] = i .. ":" .. hist[i] end
end
print("patterns per path " .. table.concat(line, " "))
print("checksum " .. check)
