-- A text of made-up words read a character at a time with string.sub:
-- words counted by length, vowel-started words tallied.
local function nxt(s) return (s * 16807) % 2147483647 end
local letters = "etaoinshrdlucmfwypvbgkqjxz"
local seed = 5
local parts = {}
for w = 0, 59999 do
  seed = nxt(seed)
  local n = 1 + seed % 9
  local word = ""
  for k = 0, n - 1 do
    seed = nxt(seed)
    local p = seed % 26 + 1
    word = word .. string.sub(letters, p, p)
  end
  parts[#parts + 1] = word
end
local text = table.concat(parts, " ")
for round = 0, 5 do
  local lengths = {}
  for i = 0, 11 do lengths[i] = 0 end
  local vowels, run = 0, 0
  for i = 1, #text do
    local c = string.sub(text, i, i)
    if c == " " then
      lengths[run] = lengths[run] + 1
      run = 0
    else
      if run == 0 and (c == "e" or c == "a" or c == "o" or c == "i" or c == "u") then vowels = vowels + 1 end
      run = run + 1
    end
  end
  lengths[run] = lengths[run] + 1
  local shown = {}
  for i = 0, 11 do shown[#shown + 1] = string.format("%d", lengths[i]) end
  print(string.format("round %d chars %d vowel starts %d lengths %s", round, #text, vowels, table.concat(shown, ",")))
end
