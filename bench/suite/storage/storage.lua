-- Storage: trees of lists built to a depth and walked, many times, for
-- the cost of making and dropping many small lists.
local function build(depth)
  if depth == 0 then return {} end
  return {build(depth - 1), build(depth - 1), depth}
end
local function count(t)
  if #t == 0 then return 1 end
  return 1 + count(t[1]) + count(t[2])
end
local total = 0
for _ = 1, 20 do total = total + count(build(14)) end
print("nodes " .. total)
