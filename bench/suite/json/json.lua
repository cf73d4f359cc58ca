-- JSON-like text: a list of records written as text, then read back by a
-- scanner that walks the text character by character, summing the numbers
-- and counting the strings.
local function write(n)
  local parts = {}
  for i = 0, n - 1 do
    parts[#parts + 1] = string.format('{"id": %d, "name": "n%d", "score": %d}', i, i % 50, i % 91)
  end
  return "[" .. table.concat(parts, ", ") .. "]"
end
local function read(t)
  local sum, strings, number, in_number, in_string = 0, 0, 0, false, false
  for i = 1, #t do
    local c = t:sub(i, i)
    if in_string then
      if c == '"' then in_string = false end
    else
      if c == '"' then in_string = true; strings = strings + 1 end
      if ("0123456789"):find(c, 1, true) then
        number = number * 10 + tonumber(c); in_number = true
      elseif in_number then
        sum = sum + number; number = 0; in_number = false
      end
    end
  end
  return string.format("%d strings, sum %d", strings, sum)
end
local t = write(20000)
print(#t .. " " .. read(t))
