-- Edit distances (insert, delete, replace one letter) between neighbouring
-- words of a generated word list, by dynamic programming over two rows.
local function make_words(count)
  local letters = "abcde"
  local words = {}
  local seed = 11
  for k = 1, count do
    seed = (seed * 1109 + 12345) % 65536
    local size = 6 + math.floor(seed / 256) % 12
    local parts = {}
    for i = 1, size do
      seed = (seed * 1109 + 12345) % 65536
      local c = math.floor(seed / 1024) % 5 + 1
      parts[#parts + 1] = letters:sub(c, c)
    end
    words[#words + 1] = table.concat(parts)
  end
  return words
end

local function distance(a, b)
  local n, m = #a, #b
  local prev = {}
  for j = 0, m do prev[j] = j end
  for i = 1, n do
    local cur = {[0] = i}
    for j = 1, m do
      local cost = 1
      if a:sub(i, i) == b:sub(j, j) then cost = 0 end
      local best = math.min(prev[j] + 1, cur[j - 1] + 1)
      best = math.min(best, prev[j - 1] + cost)
      cur[j] = best
    end
    prev = cur
  end
  return prev[m]
end

local words = make_words(6000)
local sum, largest, same_length = 0, 0, 0
for k = 1, #words - 1 do
  local d = distance(words[k], words[k + 1])
  sum = sum + d
  if d > largest then largest = d end
  if #words[k] == #words[k + 1] then same_length = same_length + 1 end
end
print("words " .. #words .. " pairs " .. (#words - 1) .. " same length " .. same_length)
print("sum of distances " .. sum .. " largest " .. largest)
print("first " .. words[1] .. " " .. words[2] .. " " .. distance(words[1], words[2]))
