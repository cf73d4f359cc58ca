-- Closures through list functions: maps and filters with captured values
-- over a list of numbers, several rounds.
local function map(xs, f) local out = {} for i = 1, #xs do out[i] = f(xs[i]) end return out end
local function filter(xs, f)
  local out = {}
  for i = 1, #xs do if f(xs[i]) then out[#out + 1] = xs[i] end end
  return out
end
local xs = {}
for i = 0, 99999 do xs[#xs + 1] = i end
local total = 0
for round = 0, 9 do
  local k = round + 1
  local ws = map(filter(map(xs, function(x) return x * k + 1 end), function(y) return y % 3 == 0 end),
                 function(z) return z - k end)
  for i = 1, #ws do total = total + ws[i] end
end
print("total " .. total)
