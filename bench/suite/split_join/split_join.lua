-- Splitting and joining: lines of comma-separated fields split, summed,
-- upper-cased and joined back.
local function split(text, sep)
  local out, start = {}, 1
  while true do
    local a, b = text:find(sep, start, true)
    if not a then out[#out + 1] = text:sub(start); return out end
    out[#out + 1] = text:sub(start, a - 1)
    start = b + 1
  end
end
local lines = {}
for i = 0, 19999 do lines[#lines + 1] = string.format("item%d,%d,%d,tag%d", i, i % 97, i % 13, i % 7) end
local text = table.concat(lines, "\n")
local total, out = 0, {}
for _, line in ipairs(split(text, "\n")) do
  local f = split(line, ",")
  total = total + tonumber(f[2]) + tonumber(f[3])
  out[#out + 1] = f[4]:upper() .. ":" .. f[1]
end
local joined = table.concat(out, ";")
print("total " .. total .. " joined " .. #joined .. " last " .. out[#out])
