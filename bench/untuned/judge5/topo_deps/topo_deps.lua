-- Dependency resolver: builds random package graphs where each package
-- needs a few earlier ones, orders them with Kahn's algorithm, reports depth
-- levels and an order checksum, then adds a cycle and counts what is stuck.

local function next_seed(s) return s * 16807 % 2147483647 end

-- packages are numbered from 0; tables are 1-based (package id + 1)
local function make_packages(n, seed)
  local pkgs = {}
  local s = seed
  for i = 0, n - 1 do
    local deps = {}
    if i > 0 then
      s = next_seed(s)
      local count = s % 5
      for _ = 1, count do
        s = next_seed(s)
        local d
        if s % 4 == 0 then
          d = s % i
        else
          d = i - 1 - s % math.min(i, 30)
        end
        deps[#deps + 1] = d
      end
    end
    pkgs[i + 1] = { id = i, name = "pkg" .. i, deps = deps }
  end
  return pkgs
end

local function resolve(pkgs)
  local n = #pkgs
  local indeg, users, depth = {}, {}, {}
  for i = 1, n do indeg[i] = 0; users[i] = {}; depth[i] = 0 end
  for i = 1, n do
    local deps = pkgs[i].deps
    for k = 1, #deps do
      local u = users[deps[k] + 1]
      u[#u + 1] = i - 1
    end
    indeg[i] = #deps
  end
  local queue = {}
  for i = 1, n do
    if indeg[i] == 0 then queue[#queue + 1] = i - 1 end
  end
  local order = {}
  local head = 1
  while head <= #queue do
    local p = queue[head]
    head = head + 1
    order[#order + 1] = p
    local us = users[p + 1]
    for k = 1, #us do
      local u = us[k] + 1
      indeg[u] = indeg[u] - 1
      if depth[p + 1] + 1 > depth[u] then depth[u] = depth[p + 1] + 1 end
      if indeg[u] == 0 then queue[#queue + 1] = u - 1 end
    end
  end
  return { order = order, depth = depth }
end

local function count_edges(pkgs)
  local total = 0
  for i = 1, #pkgs do total = total + #pkgs[i].deps end
  return total
end

local function order_checksum(order)
  local sum = 0
  for pos = 1, #order do
    sum = (sum + pos * (order[pos] + 1)) % 1000000007
  end
  return sum
end

local function first_names(pkgs, order, count)
  local names = {}
  for i = 1, math.min(count, #order) do
    names[#names + 1] = pkgs[order[i] + 1].name
  end
  return table.concat(names, " ")
end

local function report(label, pkgs)
  local res = resolve(pkgs)
  local depth = res.depth
  local deepest, at_deepest = 0, 0
  for i = 1, #depth do
    if depth[i] > deepest then deepest = depth[i]; at_deepest = 0 end
    if depth[i] == deepest then at_deepest = at_deepest + 1 end
  end
  print(string.format("%s: %d packages, %d edges, resolved %d, stuck %d, depth %d (%d at top), checksum %d",
    label, #pkgs, count_edges(pkgs), #res.order, #pkgs - #res.order,
    deepest, at_deepest, order_checksum(res.order)))
  return res
end

local function add_cycle(pkgs)
  -- Find a package past the first tenth that needs something, and make
  -- its first dependency need it back (on a copy of the list).
  local q = math.floor(#pkgs / 10)
  while #pkgs[q + 1].deps == 0 do q = q + 1 end
  local d = pkgs[q + 1].deps[1]
  local copy = {}
  for i = 1, #pkgs do copy[i] = pkgs[i] end
  local old = pkgs[d + 1]
  local deps = {}
  for k = 1, #old.deps do deps[k] = old.deps[k] end
  deps[#deps + 1] = q
  copy[d + 1] = { id = old.id, name = old.name, deps = deps }
  return copy
end

local sizes = { 10000, 20000, 40000, 80000 }
local seed = 20240607
for round = 0, #sizes - 1 do
  seed = next_seed(seed + round)
  local pkgs = make_packages(sizes[round + 1], seed)
  local res = report(string.format("graph %d", round + 1), pkgs)
  print("  first: " .. first_names(pkgs, res.order, 8))
  report(string.format("graph %d with cycle", round + 1), add_cycle(pkgs))
end
