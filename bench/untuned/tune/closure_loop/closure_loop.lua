-- A closure made afresh in every round of a loop.
local function apply(f, x) return f(x) end
local total = 0
for i = 0, 1999999 do
  local k = i % 5
  total = total + apply(function(y) return y * 2 + k end, i) % 11
end
print("total " .. total)
