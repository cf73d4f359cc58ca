-- A text of ten characters times SCAN_REPEATS (one in ten not ASCII; a
-- million by default) read character by character.
local function seq_len(b)
  if b < 0x80 then return 1 elseif b >= 0xF0 then return 4 elseif b >= 0xE0 then return 3 elseif b >= 0xC0 then return 2 end
  return 1
end
local t = string.rep("abcdé fgh ", tonumber(os.getenv("SCAN_REPEATS") or "100000"))
local spaces, accents, chars, i, n = 0, 0, 0, 1, #t
while i <= n do
  local step = seq_len(t:byte(i))
  local c = t:sub(i, i + step - 1)
  i = i + step
  chars = chars + 1
  if c == " " then spaces = spaces + 1 end
  if c == "é" then accents = accents + 1 end
end
print(chars .. " characters, " .. spaces .. " spaces, " .. accents .. " accents")
