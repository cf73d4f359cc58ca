-- Word wrap with hyphenation: paragraphs of made-up words (kept as their
-- syllables) are filled greedily to several widths; a word that does not
-- fit is split at the last syllable break that fits, with a hyphen.

local SYLLABLES = { "ka", "to", "ri", "men", "sa", "lo", "ver", "un", "tion", "pre", "do", "li", "stra", "nel", "qua", "bo" }

local function next_rand(s) return (s * 48271) % 2147483647 end

-- syllables a+1 .. b (a and b count from 0, as positions between syllables)
local function piece(sylls, a, b)
  local t = ""
  for i = a + 1, b do t = t .. sylls[i] end
  return t
end

local function make_word(sylls) return { text = piece(sylls, 0, #sylls), sylls = sylls } end

local function make_vocab(seed, n)
  local words = {}
  local s = seed
  while #words < n do
    s = next_rand(s)
    local k = 1 + s % 4
    if s % 11 == 0 then k = 6 end
    local sylls = {}
    while #sylls < k do
      s = next_rand(s)
      sylls[#sylls + 1] = SYLLABLES[s % 16 + 1]
    end
    words[#words + 1] = sylls
  end
  return words
end

local function capital(t) return string.upper(t:sub(1, 1)) .. t:sub(2) end

local function copy(xs)
  local c = {}
  for i = 1, #xs do c[i] = xs[i] end
  return c
end

local function make_paragraph(vocab, seed, n)
  local words = {}
  local s = seed
  local new_sentence = true
  for i = 0, n - 1 do
    s = next_rand(s)
    local sylls = copy(vocab[s % #vocab + 1])
    if new_sentence then sylls[1] = capital(sylls[1]) end
    local last = #sylls
    s = next_rand(s)
    new_sentence = false
    if s % 9 == 0 then sylls[last] = sylls[last] .. ","
    elseif s % 9 == 1 or i == n - 1 then
      sylls[last] = sylls[last] .. "."
      new_sentence = true
    end
    words[#words + 1] = make_word(sylls)
  end
  return words
end

local function wrap(words, width)
  local lines = {}
  local line = ""
  for wi = 1, #words do
    local w = words[wi]
    local from = 0
    local n = #w.sylls
    local placing = true
    while placing do
      local t
      if from == 0 then t = w.text else t = piece(w.sylls, from, n) end
      local prefix
      if line == "" then prefix = "" else prefix = line .. " " end
      if #prefix + #t <= width then
        line = prefix .. t
        placing = false
      else
        -- the longest head of syllables that fits with its hyphen
        local found = 0
        local k = n - 1
        while k > from and found == 0 do
          if #prefix + #piece(w.sylls, from, k) + 1 <= width then found = k end
          k = k - 1
        end
        if found > 0 then
          lines[#lines + 1] = prefix .. piece(w.sylls, from, found) .. "-"
          line = ""
          from = found
        elseif line ~= "" then
          lines[#lines + 1] = line
          line = ""
        else
          line = t
          placing = false
        end
      end
    end
  end
  if line ~= "" then lines[#lines + 1] = line end
  return lines
end

local function stats(lines, width)
  local hyphens, ragged, check = 0, 0, 0
  for i = 1, #lines do
    local t = lines[i]
    if t:sub(-1) == "-" then hyphens = hyphens + 1 end
    if i < #lines then ragged = ragged + (width - #t) * (width - #t) end
    local at = string.find(t, "ka", 1, true)
    if at then at = at - 1 else at = -1 end
    check = (check * 31 + #t * i + at) % 1000003
  end
  return { #lines, hyphens, ragged, check }
end

local vocab = make_vocab(4242, 600)
local widths = { 18, 27, 36, 52, 75 }
local totals, hyph, rag = { 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0 }
local check = 0
for p = 0, 3999 do
  local para = make_paragraph(vocab, 9000 + p * 131, 90 + p % 40)
  for j = 1, #widths do
    local lines = wrap(para, widths[j])
    if p == 0 and j == 3 then
      for i = 1, #lines do print("|" .. lines[i]) end
    end
    local st = stats(lines, widths[j])
    totals[j] = totals[j] + st[1]
    hyph[j] = hyph[j] + st[2]
    rag[j] = rag[j] + st[3]
    check = (check + st[4]) % 1000003
  end
end
for j = 1, #widths do
  print(string.format("width %d: lines %d hyphenated %d raggedness %d", widths[j], totals[j], hyph[j], rag[j]))
end
print(string.format("check %d", check))
