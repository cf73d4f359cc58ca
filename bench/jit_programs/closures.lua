local function apply(f, x)
    return f(x)
end

local function make_adder(k)
    return function(x) return x + k end
end

local add3 = make_adder(3)
local total, i = 0, 0
while i < 10000000 do
    total = apply(add3, total) - 2
    i = i + 1
end
print(total)
