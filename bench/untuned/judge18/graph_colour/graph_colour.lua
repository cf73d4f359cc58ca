-- Colouring random "radio mast" graphs (masts closer than a range may not
-- share a channel) by plain greedy, largest first, DSatur, and iterated
-- greedy over the colour classes; every colouring is checked.
local function next_seed(s) return (s * 48271) % 2147483647 end

local function make_graph(n, range, seed)
  local xs, ys = {}, {}
  for i = 1, n do
    seed = next_seed(seed); xs[i] = seed % 10000
    seed = next_seed(seed); ys[i] = seed % 10000
  end
  local adj = {}
  for i = 1, n do adj[i] = {} end
  local edges = 0
  for i = 1, n do
    for j = i + 1, n do
      local dx, dy = xs[i] - xs[j], ys[i] - ys[j]
      if dx * dx + dy * dy < range * range then
        adj[i][#adj[i] + 1] = j
        adj[j][#adj[j] + 1] = i
        edges = edges + 1
      end
    end
  end
  return adj, edges, seed
end

-- colours vertices in the given order, each with the smallest colour no
-- neighbour has; gives the colours (0-based) and how many were used
local function greedy(adj, order)
  local n = #adj
  local colour, mark = {}, {}
  for i = 1, n do colour[i] = -1; mark[i] = 0 end
  local used = 0
  for k = 1, #order do
    local v = order[k]
    local nb = adj[v]
    for j = 1, #nb do
      local c = colour[nb[j]]
      if c >= 0 then mark[c + 1] = k end
    end
    local c = 0
    while mark[c + 1] == k do c = c + 1 end
    colour[v] = c
    if c + 1 > used then used = c + 1 end
  end
  return colour, used
end

local function largest_first(adj)
  local order = {}
  for i = 1, #adj do
    -- insertion by degree, higher first, ties to the lower vertex
    local d = #adj[i]
    local pos = #order + 1
    while pos > 1 and #adj[order[pos - 1]] < d do
      order[pos] = order[pos - 1]
      pos = pos - 1
    end
    order[pos] = i
  end
  return order
end

local function dsatur(adj)
  local n = #adj
  local colour, mark = {}, {}
  for i = 1, n do colour[i] = -1; mark[i] = 0 end
  local used, stamp = 0, 0
  for step = 1, n do
    local best, best_sat, best_deg = -1, -1, -1
    for v = 1, n do
      if colour[v] < 0 then
        stamp = stamp + 1
        local sat = 0
        local nb = adj[v]
        for j = 1, #nb do
          local c = colour[nb[j]]
          if c >= 0 and mark[c + 1] ~= stamp then
            mark[c + 1] = stamp
            sat = sat + 1
          end
        end
        if sat > best_sat or (sat == best_sat and #nb > best_deg) then
          best, best_sat, best_deg = v, sat, #nb
        end
      end
    end
    stamp = stamp + 1
    local nb = adj[best]
    for j = 1, #nb do
      local c = colour[nb[j]]
      if c >= 0 then mark[c + 1] = stamp end
    end
    local c = 0
    while mark[c + 1] == stamp do c = c + 1 end
    colour[best] = c
    if c + 1 > used then used = c + 1 end
  end
  return colour, used
end

-- the vertices class by class, the highest colour first
local function class_order(colour, used)
  local order = {}
  for c = used - 1, 0, -1 do
    for v = 1, #colour do
      if colour[v] == c then order[#order + 1] = v end
    end
  end
  return order
end

local function check(adj, colour)
  local bad = 0
  for v = 1, #adj do
    local nb = adj[v]
    for j = 1, #nb do
      if colour[nb[j]] == colour[v] then bad = bad + 1 end
    end
  end
  return bad
end

local function biggest_class(colour, used)
  local count = {}
  for c = 1, used do count[c] = 0 end
  for v = 1, #colour do count[colour[v] + 1] = count[colour[v] + 1] + 1 end
  local best = 0
  for c = 1, used do if count[c] > best then best = count[c] end end
  return best
end

local seed = 4242
local totals = {0, 0, 0, 0}
local faults = 0
for g = 1, 40 do
  local n = 640 + (g % 4) * 40
  local range = 600 + (g % 3) * 100
  local adj, edges
  adj, edges, seed = make_graph(n, range, seed)
  local maxdeg = 0
  for v = 1, n do if #adj[v] > maxdeg then maxdeg = #adj[v] end end
  local natural = {}
  for v = 1, n do natural[v] = v end
  local c1, u1 = greedy(adj, natural)
  local c2, u2 = greedy(adj, largest_first(adj))
  local c3, u3 = dsatur(adj)
  local c4, u4 = c1, u1
  for round = 1, 8 do
    c4, u4 = greedy(adj, class_order(c4, u4))
  end
  faults = faults + check(adj, c1) + check(adj, c2) + check(adj, c3) + check(adj, c4)
  totals[1] = totals[1] + u1; totals[2] = totals[2] + u2
  totals[3] = totals[3] + u3; totals[4] = totals[4] + u4
  print(string.format("graph %d: %d masts %d links max degree %d | greedy %d largest-first %d dsatur %d iterated %d | widest class %d",
    g, n, edges, maxdeg, u1, u2, u3, u4, biggest_class(c3, u3)))
end
print(string.format("totals: greedy %d largest-first %d dsatur %d iterated %d, clashes %d",
  totals[1], totals[2], totals[3], totals[4], faults))
