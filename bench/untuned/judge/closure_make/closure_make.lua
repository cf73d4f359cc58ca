-- Closures made in a loop and handed to a function that uses them twice.
local function twice(f, x) return f(f(x)) end
local acc = 0
for n = 0, 2499999 do
  local a, b = n % 3, n % 4
  acc = (acc + twice(function(v) return v + a - b end, n)) % 100003
end
print("acc " .. acc)
