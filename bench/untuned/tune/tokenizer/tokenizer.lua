-- A tokenizer walking a program text character by character.
local function source(n)
  local parts = {}
  local seed = 11
  for i = 0, n - 1 do
    seed = (seed * 1103 + 12345) % 65536
    parts[#parts + 1] = string.format("let v%d = %d + w%d * (%d - x);", seed % 97, seed % 1000, i % 13, seed % 7)
  end
  return table.concat(parts, "\n")
end
local function tokenize(t)
  local letters, digits = "abcdefghijklmnopqrstuvwxyz_", "0123456789"
  local names, numbers, ops, total, longest = 0, 0, 0, 0, 0
  local i, n = 1, #t
  while i <= n do
    local c = t:sub(i, i)
    if c == " " or c == "\n" then
      i = i + 1
    elseif letters:find(c, 1, true) then
      local s = i
      i = i + 1
      while i <= n and (letters:find(t:sub(i, i), 1, true) or digits:find(t:sub(i, i), 1, true)) do i = i + 1 end
      names = names + 1
      if i - s > longest then longest = i - s end
    elseif digits:find(c, 1, true) then
      local v = 0
      while i <= n and digits:find(t:sub(i, i), 1, true) do
        v = v * 10 + (digits:find(t:sub(i, i), 1, true) - 1)
        i = i + 1
      end
      numbers = numbers + 1
      total = total + v
    else
      ops = ops + 1
      i = i + 1
    end
  end
  return string.format("names %d numbers %d ops %d sum %d longest %d", names, numbers, ops, total, longest)
end
local t = source(40000)
print(#t .. " characters")
print(tokenize(t))
