-- map/filter/fold chains over a list of numbers.
local function map(xs, f) local out = {} for i = 1, #xs do out[i] = f(xs[i]) end return out end
local function filter(xs, f) local out = {} for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end return out end
local function reduce(xs, f, init) local acc = init for i = 1, #xs do acc = f(acc, xs[i]) end return acc end
local function adder(n) return function(x) return x + n end end
local function square(x) return x * x end
local base = {}
for i = 1, 40000 do base[i] = i - 1 end
local grand = 0
for pass = 0, 39 do
  local a = map(base, adder(pass * 3))
  local b = filter(a, function(x) return x % 3 ~= 0 end)
  local c = map(b, square)
  local d = map(c, function(x) return x % 1009 end)
  local s = reduce(d, function(acc, x) return acc + x end, 0)
  local big = reduce(d, function(acc, x) if x > 1000 then return acc + 1 else return acc end end, 0)
  grand = grand + s + big
end
print("grand " .. grand)
