-- Permutations: every ordering of a list made by swaps (Heap's method),
-- counted, with a checksum of the first element of each.
local count, sum = 0, 0
local function permute(k, xs)
  if k == 1 then count = count + 1; sum = sum + xs[0]; return end
  permute(k - 1, xs)
  for i = 0, k - 2 do
    local j = 0
    if k % 2 == 0 then j = i end
    xs[j], xs[k - 1] = xs[k - 1], xs[j]
    permute(k - 1, xs)
  end
end
local xs = {}
for i = 0, 8 do xs[i] = i + 1 end
permute(9, xs)
print("permutations " .. count .. " sum " .. sum)
