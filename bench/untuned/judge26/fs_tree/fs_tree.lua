-- A file-system tree: paths with ".", ".." and doubled slashes are
-- normalised, files are put into folders, and folder sizes are summed.

local WORDS = {"home", "usr", "lib", "docs", "pics", "src", "tmp", "music", "work", "old", "share", "bin"}

local function next_rand(s) return (s * 16807) % 2147483647 end

local function split(s, sep)
  local out = {}
  local start = 1
  while true do
    local i = string.find(s, sep, start, true)
    if not i then out[#out + 1] = string.sub(s, start); break end
    out[#out + 1] = string.sub(s, start, i - 1)
    start = i + 1
  end
  return out
end

-- Splits a path at "/" and resolves "." and ".." against the parts so far.
local function normalise(path)
  local parts = split(path, "/")
  local stack = {}
  for _, p in ipairs(parts) do
    if p == ".." then
      if #stack > 0 then stack[#stack] = nil end
    elseif p ~= "" and p ~= "." then
      stack[#stack + 1] = p
    end
  end
  if #stack == 0 then return "/" end
  local out = ""
  for _, p in ipairs(stack) do out = out .. "/" .. p end
  return out
end

local function new_tree()
  return {names = {"/"}, parents = {0}, sizes = {0}, kids = {{}}, is_file = {false}}
end

local function child_named(t, id, name)
  for _, k in ipairs(t.kids[id]) do
    if t.names[k] == name then return k end
  end
  return nil
end

local function add_node(t, parent, name, file)
  local id = #t.names + 1
  local ks = t.kids[parent]
  ks[#ks + 1] = id
  t.names[id] = name
  t.parents[id] = parent
  t.sizes[id] = 0
  t.kids[id] = {}
  t.is_file[id] = file
  return id
end

-- Puts a file of the given size at a normalised path; a file already there is replaced.
local function add_file(t, path, size)
  local parts = split(path, "/")
  local cur = 1
  for i = 2, #parts do
    local nxt = child_named(t, cur, parts[i])
    if not nxt then nxt = add_node(t, cur, parts[i], i == #parts) end
    cur = nxt
  end
  t.sizes[cur] = size
end

local function total(t, id)
  if t.is_file[id] then return t.sizes[id] end
  local sum = 0
  for _, k in ipairs(t.kids[id]) do sum = sum + total(t, k) end
  return sum
end

local function report(t, id, depth, prefix)
  for _, k in ipairs(t.kids[id]) do
    if not t.is_file[k] then
      print(string.format("%s%s %d", prefix, t.names[k], total(t, k)))
      if depth > 1 then report(t, k, depth - 1, prefix .. "  ") end
    end
  end
end

local function count_files(t)
  local n = 0
  for i = 1, #t.is_file do if t.is_file[i] then n = n + 1 end end
  return n
end

local seed = 12345
local t = new_tree()
for n = 0, 249999 do
  seed = next_rand(seed)
  local depth = 2 + seed % 4
  local path = ""
  for d = 1, depth do
    seed = next_rand(seed)
    local r = seed % 16
    local part
    if r == 0 then part = "." elseif r == 1 then part = ".." elseif r == 2 then part = ""
    else part = WORDS[seed % #WORDS + 1] end
    path = path .. "/" .. part
  end
  seed = next_rand(seed)
  path = path .. "/f" .. string.format("%d", seed % 40) .. ".txt"
  seed = next_rand(seed)
  local size = 1 + seed % 5000
  local clean = normalise(path)
  if n < 6 then print(path .. " -> " .. clean) end
  add_file(t, clean, size)
end
print(string.format("nodes %d files %d total %d", #t.names, count_files(t), total(t, 1)))
report(t, 1, 2, "")
-- The folder with the most bytes below the top level.
local best, best_size = 1, -1
for i = 2, #t.names do
  if not t.is_file[i] and t.parents[i] ~= 1 then
    local s = total(t, i)
    if s > best_size then best, best_size = i, s end
  end
end
local name = t.names[best]
local up = t.parents[best]
while up > 1 do
  name = t.names[up] .. "/" .. name
  up = t.parents[up]
end
print(string.format("largest folder /%s %d", name, best_size))
