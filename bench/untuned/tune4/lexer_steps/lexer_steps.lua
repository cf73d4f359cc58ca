-- A lexer as a machine of small steps: a made-up source, kept as the list
-- of its characters (names, numbers, operators, quoted strings, spaces and
-- now and then a stray character), is read from the left, and each step
-- looks at the place it is at and answers a variant: a token with its kind
-- and its text, a space to skip, or an error at a place. The caller matches
-- every answer to move on and to count the tokens, the keywords and the sum
-- of the numbers.

local function next_seed(s) return s * 16807 % 2147483647 end

local LETTERS = { "a", "b", "c", "d", "e", "f", "i", "n", "o", "r" }
local DIGITS = { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" }
local OPS = { "+", "-", "*", "/", "=", "(", ")", ";" }
local STRAYS = { "#", "?", "$" }

local SKIP = { kind = "skip" }

-- Character classes: 0 space, 1 letter, 2 digit, 3 operator, 4 stray, 5 quote;
-- -1 past the end.
local function class_at(cls, j, n) if j < n then return cls[j + 1] end return -1 end

-- The characters from i on while their class stays c, run together.
local function run_text(chars, cls, i, n, c)
  local t = chars[i + 1]
  local j = i + 1
  while class_at(cls, j, n) == c do
    t = t .. chars[j + 1]
    j = j + 1
  end
  return t
end

local function lex_step(chars, cls, i, n)
  local c = cls[i + 1]
  if c == 0 then return SKIP end
  if c == 4 then return { kind = "error", at = i } end
  if c == 3 then return { kind = "token", k = "op", text = chars[i + 1] } end
  if c == 5 then
    local j = i + 1
    local t = ""
    while j < n and class_at(cls, j, n) ~= 5 do
      t = t .. chars[j + 1]
      j = j + 1
    end
    if j >= n then return { kind = "error", at = i } end
    return { kind = "token", k = "str", text = t }
  end
  if c == 1 then return { kind = "token", k = "name", text = run_text(chars, cls, i, n, 1) } end
  return { kind = "token", k = "num", text = run_text(chars, cls, i, n, 2) }
end

local function width(kind, t) if kind == "str" then return #t + 2 end return #t end

local function is_keyword(t) return t == "if" or t == "do" or t == "end" or t == "for" or t == "or" end

local function lex_all(label, size, seed)
  local chars, cls = {}, {}
  local function put(p, c) chars[#chars + 1] = p; cls[#cls + 1] = c end
  while #cls < size do
    seed = next_seed(seed)
    local pick = seed % 20
    seed = next_seed(seed)
    local run = 1 + seed % 4
    if pick < 6 then
      put(" ", 0)
    elseif pick < 11 then
      for _ = 1, run do seed = next_seed(seed); put(LETTERS[seed % 10 + 1], 1) end
    elseif pick < 14 then
      for _ = 1, run do seed = next_seed(seed); put(DIGITS[seed % 10 + 1], 2) end
      -- A number ends at a space, so that no two runs of digits meet.
      put(" ", 0)
    elseif pick < 18 then
      put(OPS[seed % 8 + 1], 3)
    elseif pick < 19 then
      put("\"", 5)
      for _ = 1, run + 2 do seed = next_seed(seed); put(LETTERS[seed % 10 + 1], 1) end
      put("\"", 5)
    else
      put(STRAYS[seed % 3 + 1], 4)
    end
  end
  local n = #cls
  local names, keywords, nums, total, ops, strs, letters, skips, errors = 0, 0, 0, 0, 0, 0, 0, 0, 0
  local last_error = -1
  local i = 0
  while i < n do
    local r = lex_step(chars, cls, i, n)
    local kind = r.kind == "token" and r.k or r.kind
    if kind == "name" then
      names = names + 1
      if is_keyword(r.text) then keywords = keywords + 1 end
    elseif kind == "num" then
      nums = nums + 1
      total = (total + tonumber(r.text)) % 1000000007
    elseif kind == "op" then
      ops = ops + 1
    elseif kind == "str" then
      strs = strs + 1
      letters = letters + #r.text
    elseif kind == "skip" then
      skips = skips + 1
    else
      errors = errors + 1
      last_error = r.at
    end
    if r.kind == "token" then i = i + width(r.k, r.text)
    elseif r.kind == "skip" then i = i + 1
    else i = r.at + 1 end
  end
  print(string.format("%s: %d characters, %d names (%d keywords), %d numbers summing to %d", label, n, names, keywords, nums, total))
  print(string.format("  %d operators, %d strings of %d letters, %d spaces, %d errors, the last at %d", ops, strs, letters, skips, errors, last_error))
end

for round = 0, 5 do
  lex_all(string.format("source %d", round), 1000000, 1000 + round * 7919)
end
