-- A JSON-ish tokenizer reading a generated document one character at a time.
local function document(n)
  local items = {}
  for i = 0, n - 1 do
    local flag = (i % 3 == 0) and "true" or ((i % 3 == 1) and "false" or "null")
    items[#items + 1] = string.format('{"id": %d, "name": "item%d", "tags": ["a%d", "b"], "ok": %s, "w": %d.5}', i, i, i % 10, flag, i % 100)
  end
  return "[" .. table.concat(items, ", ") .. "]"
end
local function is_digit(c) return c ~= "" and ("0123456789"):find(c, 1, true) ~= nil end
local doc = document(15000)
local n = #doc
local strings, string_chars, numbers, number_sum, literals, punct = 0, 0, 0, 0, 0, 0
local pos = 1
while pos <= n do
  local c = doc:sub(pos, pos)
  if c == '"' then
    pos = pos + 1
    while doc:sub(pos, pos) ~= '"' do string_chars = string_chars + 1; pos = pos + 1 end
    strings = strings + 1
    pos = pos + 1
  elseif is_digit(c) then
    local whole = 0
    while is_digit(doc:sub(pos, pos)) do whole = whole * 10 + tonumber(doc:sub(pos, pos)); pos = pos + 1 end
    if doc:sub(pos, pos) == "." then
      pos = pos + 1
      local scale = 0.1
      while is_digit(doc:sub(pos, pos)) do
        whole = whole + scale * tonumber(doc:sub(pos, pos)); scale = scale / 10; pos = pos + 1
      end
    end
    numbers = numbers + 1
    number_sum = number_sum + whole
  elseif c == "t" or c == "f" or c == "n" then
    while ("truefalsn"):find(doc:sub(pos, pos), 1, true) and doc:sub(pos, pos) ~= "" do pos = pos + 1 end
    literals = literals + 1
  else
    if c ~= " " then punct = punct + 1 end
    pos = pos + 1
  end
end
print("strings " .. strings .. " (" .. string_chars .. " chars) numbers " .. numbers .. " sum " .. math.floor(number_sum))
print("literals " .. literals .. " punctuation " .. punct)
