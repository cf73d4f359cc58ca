-- A binary search tree of tables: insert makes new nodes along its path.
local function node(key, count, left, right) return {key = key, count = count, left = left, right = right} end
local function insert(t, k)
  if t == nil then return node(k, 1, nil, nil) end
  if k < t.key then return node(t.key, t.count, insert(t.left, k), t.right) end
  if k > t.key then return node(t.key, t.count, t.left, insert(t.right, k)) end
  return node(t.key, t.count + 1, t.left, t.right)
end
local function find(t, k)
  if t == nil then return 0 end
  if k < t.key then return find(t.left, k) end
  if k > t.key then return find(t.right, k) end
  return t.count
end
local function height(t)
  if t == nil then return 0 end
  local a, b = height(t.left), height(t.right)
  return 1 + (a > b and a or b)
end
local function total(t)
  if t == nil then return 0 end
  return t.count + total(t.left) + total(t.right)
end
local t = nil
local seed = 1
for _ = 1, 60000 do
  seed = (seed * 16807) % 2147483647
  t = insert(t, seed % 20000)
end
local hits = 0
for k = 0, 19999, 7 do hits = hits + find(t, k) end
print("height " .. height(t) .. " total " .. total(t) .. " hits " .. hits)
