-- Binary trees of tables: made to a depth, counted and checked.
local function make(d, item)
  if d == 0 then return {item = item} end
  return {left = make(d - 1, 2 * item - 1), right = make(d - 1, 2 * item), item = item}
end
local function check(t)
  if t.left == nil then return t.item end
  return t.item + check(t.left) - check(t.right)
end
local function nodes(t)
  if t.left == nil then return 1 end
  return 1 + nodes(t.left) + nodes(t.right)
end
local max_depth = 16
local long_lived = make(max_depth, 0)
for d = 4, max_depth, 2 do
  local iters = 1
  for _ = d, max_depth - 1 do iters = iters * 2 end
  local sum = 0
  for i = 1, iters do sum = sum + check(make(d, i)) + check(make(d, -i)) end
  print(2 * iters .. " trees of depth " .. d .. " check " .. sum)
end
print("long lived " .. nodes(long_lived) .. " nodes, check " .. check(long_lived))
