-- Caesar cipher over a long generated text of words: shift every letter,
-- split the cipher text into words, count words of each length, shift back
-- and check that the original text comes back.
local function next_seed(seed)
  return (seed * 1109 + 12345) % 65536
end

local function split(text, sep)
  local pieces = {}
  local from = 1
  while true do
    local at = string.find(text, sep, from, true)
    if not at then
      pieces[#pieces + 1] = string.sub(text, from)
      return pieces
    end
    pieces[#pieces + 1] = string.sub(text, from, at - 1)
    from = at + 1
  end
end

local function shift_word(word, key, alpha)
  local out = ""
  for i = 1, #word do
    local p = string.find(alpha, string.sub(word, i, i), 1, true) - 1
    local q = (p + key) % 26 + 1
    out = out .. string.sub(alpha, q, q)
  end
  return out
end

local function shift_text(text, key, alpha)
  local words = split(text, " ")
  local shifted = {}
  for i = 1, #words do
    shifted[#shifted + 1] = shift_word(words[i], key, alpha)
  end
  return table.concat(shifted, " ")
end

local function make_text(count, seed, alpha)
  local words = {}
  for n = 1, count do
    seed = next_seed(seed)
    local size = 1 + math.floor(seed / 16) % 10
    local w = ""
    for k = 1, size do
      seed = next_seed(seed)
      local q = math.floor(seed / 8) % 26 + 1
      w = w .. string.sub(alpha, q, q)
    end
    words[#words + 1] = w
  end
  return table.concat(words, " ")
end

local function count_lengths(text)
  local counts = {}
  for n = 0, 10 do counts[n] = 0 end
  local words = split(text, " ")
  for i = 1, #words do
    local n = #words[i]
    counts[n] = counts[n] + 1
  end
  return counts
end

local alpha = "abcdefghijklmnopqrstuvwxyz"
local plain = make_text(10000, 7, alpha)
print("plain chars " .. #plain)
local keys = { 3, 11, 19, 25 }
for ki = 1, #keys do
  local key = keys[ki]
  local cipher = shift_text(plain, key, alpha)
  local counts = count_lengths(cipher)
  local line = "key " .. key .. ":"
  for n = 1, 10 do
    line = line .. " " .. counts[n]
  end
  print(line)
  local back = shift_text(cipher, 26 - key, alpha)
  local same = 0
  if back == plain then same = 1 end
  print("cipher chars " .. #cipher .. " first " .. string.sub(cipher, 1, 12) .. " same " .. same)
end
