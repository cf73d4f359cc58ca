-- Text scanning: a long text read character by character, counting words,
-- digits and vowels, then the same over a text with accented letters.
local function make_text(n, word)
  local parts = {}
  for i = 0, n - 1 do parts[#parts + 1] = word .. (i % 10) end
  return table.concat(parts, " ")
end
-- The byte length of the UTF-8 sequence a lead byte starts.
local function seq_len(b)
  if b < 0x80 then return 1 elseif b >= 0xF0 then return 4 elseif b >= 0xE0 then return 3 elseif b >= 0xC0 then return 2 end
  return 1
end
local function scan(t)
  local words, digits, vowels, in_word = 0, 0, 0, false
  local i, n = 1, #t
  while i <= n do
    local step = seq_len(t:byte(i))
    local c = t:sub(i, i + step - 1)
    i = i + step
    if c == " " then in_word = false
    else
      if not in_word then words = words + 1 end
      in_word = true
    end
    if ("0123456789"):find(c, 1, true) then digits = digits + 1 end
    if c == "a" or c == "e" or c == "i" or c == "o" or c == "u" or c == "é" then vowels = vowels + 1 end
  end
  return string.format("%d words, %d digits, %d vowels", words, digits, vowels)
end
print(scan(make_text(math.floor(200000 / 8), "banana")))
print(scan(make_text(math.floor(200000 / 8), "café")))
