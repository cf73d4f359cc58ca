local parts = {}
local i = 0
while i < 100000 do
    parts[#parts + 1] = tostring(i % 10)
    i = i + 1
end
local text = table.concat(parts, ",")
print(#text)
