-- Minimum spanning forests by Kruskal's method: random weighted graphs,
-- edges ordered by a counting sort on their weights, and a union-find
-- forest (union by size, path compression) to join the components.

local function next_rand(s) return (s * 48271) % 2147483647 end

local MAX_WEIGHT = 1000

local function make_graph(seed, nv, ne)
  local s = seed
  local edges = {}
  for _ = 1, ne do
    s = next_rand(s)
    local u = s % nv
    s = next_rand(s)
    local v = s % nv
    s = next_rand(s)
    local w = 1 + s % (MAX_WEIGHT - 1)
    edges[#edges + 1] = { u = u, v = v, w = w }
  end
  return edges
end

-- Edge positions ordered by weight; equal weights keep their order.
local function by_weight(edges)
  local count = {}
  for w = 0, MAX_WEIGHT do count[w] = 0 end
  for i = 1, #edges do
    local w = edges[i].w
    count[w] = count[w] + 1
  end
  local place = {}
  local at = 1
  for w = 0, MAX_WEIGHT do
    place[w] = at
    at = at + count[w]
  end
  local order = {}
  for i = 1, #edges do order[i] = 0 end
  for i = 1, #edges do
    local w = edges[i].w
    order[place[w]] = i
    place[w] = place[w] + 1
  end
  return order
end

local function find(parent, x)
  while parent[x] ~= x do x = parent[x] end
  return x
end

local function compress(parent, x, root)
  while parent[x] ~= root do
    local up = parent[x]
    parent[x] = root
    x = up
  end
  return parent
end

local function run(label, seed, nv, ne)
  local edges = make_graph(seed, nv, ne)
  local order = by_weight(edges)
  local parent, size = {}, {}
  for i = 0, nv - 1 do
    parent[i] = i
    size[i] = 1
  end
  local total, taken, heaviest, loops, check = 0, 0, 0, 0, 0
  for k = 1, #order do
    local i = order[k]
    local e = edges[i]
    if e.u == e.v then
      loops = loops + 1
    else
      local ru = find(parent, e.u)
      local rv = find(parent, e.v)
      parent = compress(parent, e.u, ru)
      parent = compress(parent, e.v, rv)
      if ru ~= rv then
        if size[ru] < size[rv] then ru, rv = rv, ru end
        parent[rv] = ru
        size[ru] = size[ru] + size[rv]
        total = total + e.w
        taken = taken + 1
        if e.w > heaviest then heaviest = e.w end
        check = (check * 7 + i * e.w) % 1000000007
      end
    end
  end
  local components, largest, singles = 0, 0, 0
  for i = 0, nv - 1 do
    if parent[i] == i then
      components = components + 1
      if size[i] > largest then largest = size[i] end
      if size[i] == 1 then singles = singles + 1 end
    end
  end
  print(string.format("%s: %d vertices, %d edges (%d loops)", label, nv, ne, loops))
  print(string.format("  forest weight %d over %d edges, heaviest %d, checksum %d", total, taken,
    heaviest, check))
  print(string.format("  components %d, largest %d, alone %d", components, largest, singles))
end

run("sparse", 11, 60000, 54000)
run("medium", 4242, 20000, 48000)
run("dense", 97, 5000, 200000)
run("wide", 31337, 100000, 150000)
run("tiny", 5, 12, 10)
