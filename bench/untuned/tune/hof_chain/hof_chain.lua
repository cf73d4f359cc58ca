-- Higher-order functions over lists: map, filter and fold with closures.
local function map(xs, f) local out = {} for i = 1, #xs do out[i] = f(xs[i]) end return out end
local function filter(xs, f) local out = {} for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end return out end
local function fold(xs, acc, f) for i = 1, #xs do acc = f(acc, xs[i]) end return acc end
local function compose(f, g) return function(x) return g(f(x)) end end
local xs = {}
for i = 1, 50000 do xs[i] = i - 1 end
local total = 0
for r = 0, 39 do
  local scale = function(x) return x * (r + 2) end
  local shift = function(x) return x + r end
  local ys = map(xs, compose(scale, shift))
  local evens = filter(ys, function(y) return y % 2 == 0 end)
  local s = fold(evens, 0, function(a, y) return a + y % 1000 end)
  local m = fold(ys, 0, function(a, y) if y % 7 > a then return y % 7 else return a end end)
  total = total + s + m + #evens
end
print("total " .. total)
