local function apply(f, x)
    return f(x)
end

local total, i = 0, 0
while i < 300000 do
    local k = i % 7
    total = apply(function(x) return x + k end, total) - 2
    i = i + 1
end
print(total)
