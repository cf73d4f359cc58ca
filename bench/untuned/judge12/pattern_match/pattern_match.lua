-- A small pattern matcher in the manner of regular expressions: literal
-- characters, ".", sets such as [a-m] and [^ ], the repeats *, + and ?,
-- and the anchors ^ and $. Every pattern is run over lines of made-up
-- words; it counts the lines that match, all the matches and their
-- lengths, and shows the first few matches.

local function next_seed(s) return (s * 16807) % 2147483647 end

local alphabet = "abcdefghijklmnopqrstuvwxyz0123456789"

-- The set that starts at i (just after "["), and the position after "]".
local function expand_set(pat, i)
  local chars, negate = {}, false
  if pat:sub(i, i) == "^" then
    negate = true
    i = i + 1
  end
  while pat:sub(i, i) ~= "]" do
    local c = pat:sub(i, i)
    if pat:sub(i + 1, i + 1) == "-" and pat:sub(i + 2, i + 2) ~= "]" then
      local a = alphabet:find(c, 1, true)
      local b = alphabet:find(pat:sub(i + 2, i + 2), 1, true)
      chars[#chars + 1] = alphabet:sub(a, b)
      i = i + 3
    else
      chars[#chars + 1] = c
      i = i + 1
    end
  end
  return { kind = "set", chars = table.concat(chars), negate = negate }, i + 1
end

local function compile(pat)
  local n = #pat
  local i = 1
  local at_start, at_end = false, false
  if pat:sub(1, 1) == "^" then
    at_start = true
    i = 2
  end
  if pat:sub(n, n) == "$" then
    at_end = true
    n = n - 1
  end
  local pieces = {}
  while i <= n do
    local c = pat:sub(i, i)
    local atom
    if c == "." then
      atom = { kind = "any" }
      i = i + 1
    elseif c == "[" then
      atom, i = expand_set(pat, i + 1)
    elseif c == "\\" then
      atom = { kind = "lit", char = pat:sub(i + 1, i + 1) }
      i = i + 2
    else
      atom = { kind = "lit", char = c }
      i = i + 1
    end
    local least, most = 1, 1
    local q = pat:sub(i, i)
    if i <= n then
      if q == "*" then
        least, most = 0, -1
        i = i + 1
      elseif q == "+" then
        most = -1
        i = i + 1
      elseif q == "?" then
        least = 0
        i = i + 1
      end
    end
    pieces[#pieces + 1] = { atom = atom, least = least, most = most }
  end
  return { source = pat, pieces = pieces, at_start = at_start, at_end = at_end }
end

local function takes(atom, c)
  if atom.kind == "lit" then return c == atom.char end
  if atom.kind == "any" then return true end
  return (atom.chars:find(c, 1, true) ~= nil) ~= atom.negate
end

-- Where a match of the pieces from k on, starting at i, ends (one past
-- the last character taken); nil if none. Repeats take as much as they
-- can first and give back one at a time.
local function match_here(pattern, k, s, i)
  local pieces = pattern.pieces
  if k > #pieces then
    if pattern.at_end and i ~= #s + 1 then return nil end
    return i
  end
  local p = pieces[k]
  local j = i
  while j <= #s and not (p.most >= 0 and j - i >= p.most) and takes(p.atom, s:sub(j, j)) do
    j = j + 1
  end
  while j >= i + p.least do
    local e = match_here(pattern, k + 1, s, j)
    if e then return e end
    j = j - 1
  end
  return nil
end

-- The leftmost match at or after position from: its start and end.
local function search(pattern, s, from)
  local last = #s + 1
  if pattern.at_start then
    if from > 1 then return nil end
    last = 1
  end
  for i = from, last do
    local e = match_here(pattern, 1, s, i)
    if e then return i, e end
  end
  return nil
end

local function make_lines(count, seed)
  local syllables = { "ka", "lo", "mi", "ra", "ne", "tu", "so", "bi", "da", "ex", "qu", "zy", "e", "an" }
  local lines = {}
  local s = seed
  while #lines < count do
    s = next_seed(s)
    local words = {}
    for _ = 1, 4 + s % 6 do
      s = next_seed(s)
      local word = ""
      if s % 9 == 0 then
        s = next_seed(s)
        word = string.format("%d", s % 100000)
      else
        for _ = 1, 1 + s % 4 do
          s = next_seed(s)
          word = word .. syllables[s % #syllables + 1]
        end
      end
      words[#words + 1] = word
    end
    lines[#lines + 1] = table.concat(words, " ")
  end
  return lines
end

local function report(pattern, lines)
  local matching, found, total = 0, 0, 0
  local shown = {}
  for _, s in ipairs(lines) do
    local from = 1
    local hit = false
    while from <= #s + 1 do
      local a, e = search(pattern, s, from)
      if not a then
        from = #s + 2
      else
        hit = true
        found = found + 1
        total = total + e - a
        if #shown < 3 then shown[#shown + 1] = "'" .. s:sub(a, e - 1) .. "'" end
        from = e
        if e == a then from = from + 1 end
      end
    end
    if hit then matching = matching + 1 end
  end
  print(string.format("%s lines %d matches %d length %d first %s", pattern.source, matching, found, total,
    table.concat(shown, " ")))
end

local lines = make_lines(24000, 777)
print(lines[1])
print(lines[2])
local patterns = { "ka.*lo", "^[a-m]+ ", "[0-9][0-9][0-9]+", "qu?ex", "s[aeiou]b?i", "ra[^ ]*ne$",
  "tu.?so", "[xyz]+[^aeiou ]", "e$", "^[^0-9]*$", "an e", "d[a-f]*a", "[0-4]+5", "mi.*ra.*ne" }
for _, p in ipairs(patterns) do report(compile(p), lines) end
