local words = {"alpha", "beta", "gamma", "delta"}
local total, i = 0, 0
while i < 200000 do
    local w = words[i % 4 + 1]
    if w:find("a", 1, true) then
        total = total + w:len()
    end
    total = total + #words
    i = i + 1
end
print(total)
