-- Shortest paths over a generated grid with Dijkstra's algorithm and a binary heap.
-- Each open cell costs 1 to 9 to enter and some cells are walls. From several
-- sources it reports how far the corners are, how much is reachable, and one path.

local W, H = 200, 200
local seed = 20240611

local function rand_int(n)
  seed = (seed * 48271) % 2147483647
  return seed % n
end

local function make_grid()
  local cost = {}
  for cell = 0, W * H - 1 do
    if rand_int(100) < 20 then
      cost[cell] = 0
    else
      cost[cell] = 1 + rand_int(9)
    end
  end
  return cost
end

local function before(ad, ac, bd, bc)
  return ad < bd or (ad == bd and ac < bc)
end

-- The heap keeps distances and cells in two parallel arrays, 1-based.
local function heap_push(hd, hc, size, d, c)
  size = size + 1
  local i = size
  while i > 1 do
    local p = math.floor(i / 2)
    if not before(d, c, hd[p], hc[p]) then break end
    hd[i] = hd[p]
    hc[i] = hc[p]
    i = p
  end
  hd[i] = d
  hc[i] = c
  return size
end

local function heap_pop(hd, hc, size)
  local ld, lc = hd[size], hc[size]
  size = size - 1
  local i = 1
  while true do
    local l = 2 * i
    if l > size then break end
    local c = l
    if l + 1 <= size and before(hd[l + 1], hc[l + 1], hd[l], hc[l]) then c = l + 1 end
    if before(hd[c], hc[c], ld, lc) then
      hd[i] = hd[c]
      hc[i] = hc[c]
      i = c
    else
      break
    end
  end
  if size > 0 then
    hd[i] = ld
    hc[i] = lc
  end
  return size
end

local DX = { 1, 0, -1, 0 }
local DY = { 0, 1, 0, -1 }

local function dijkstra(cost, src)
  local n = W * H
  local dist, prev = {}, {}
  for i = 0, n - 1 do
    dist[i] = -1
    prev[i] = -1
  end
  dist[src] = 0
  local hd, hc = {}, {}
  local size = heap_push(hd, hc, 0, 0, src)
  local pops = 0
  while size > 0 do
    local d, u = hd[1], hc[1]
    size = heap_pop(hd, hc, size)
    pops = pops + 1
    if d == dist[u] then
      local x = u % W
      local y = math.floor(u / W)
      for k = 1, 4 do
        local nx = x + DX[k]
        local ny = y + DY[k]
        if nx >= 0 and nx < W and ny >= 0 and ny < H then
          local v = ny * W + nx
          local c = cost[v]
          if c > 0 then
            local nd = d + c
            local old = dist[v]
            if old < 0 or nd < old then
              dist[v] = nd
              prev[v] = u
              size = heap_push(hd, hc, size, nd, v)
            end
          end
        end
      end
    end
  end
  return dist, prev, pops
end

local function cell_of(x, y) return y * W + x end

local cost = make_grid()
local sources = {
  { 0, 0 }, { W - 1, 0 }, { 0, H - 1 }, { W - 1, H - 1 },
  { 100, 100 }, { 37, 151 }, { 163, 42 }, { 10, 190 },
  { 150, 5 }, { 66, 66 }, { 120, 180 }, { 5, 77 },
}
local corners = { cell_of(0, 0), cell_of(W - 1, 0), cell_of(0, H - 1), cell_of(W - 1, H - 1) }
-- Clear a small square around every source and corner so that none is walled in.
local function clear_around(x, y)
  for yy = math.max(0, y - 1), math.min(H - 1, y + 1) do
    for xx = math.max(0, x - 1), math.min(W - 1, x + 1) do
      local c = cell_of(xx, yy)
      if cost[c] == 0 then cost[c] = 1 end
    end
  end
end
for _, s in ipairs(sources) do clear_around(s[1], s[2]) end
clear_around(0, 0)
clear_around(W - 1, 0)
clear_around(0, H - 1)
clear_around(W - 1, H - 1)

local open = 0
for i = 0, W * H - 1 do
  if cost[i] > 0 then open = open + 1 end
end
print("grid " .. W .. "x" .. H .. ", open cells " .. open)

local first_prev = nil
local first_dist = nil
local all_pops = 0
for si, s in ipairs(sources) do
  local src = cell_of(s[1], s[2])
  local dist, prev, pops = dijkstra(cost, src)
  all_pops = all_pops + pops
  local reached, far, total = 0, 0, 0
  for i = 0, W * H - 1 do
    local d = dist[i]
    if d >= 0 then
      reached = reached + 1
      total = total + d
      if d > far then far = d end
    end
  end
  local cs = {}
  for k = 1, 4 do cs[k] = tostring(dist[corners[k]]) end
  print("source (" .. s[1] .. "," .. s[2] .. "): reached " .. reached .. ", farthest " .. far
    .. ", total " .. total .. ", corners " .. table.concat(cs, " "))
  if si == 1 then
    first_prev = prev
    first_dist = dist
  end
end

-- Walk back the path from the far corner to the first source.
local target = cell_of(W - 1, H - 1)
if first_dist[target] < 0 then
  print("far corner unreachable")
else
  local steps, check, turns = 0, 0, 0
  local cur = target
  local last_dir = -1
  while first_prev[cur] >= 0 do
    local p = first_prev[cur]
    local dir = cur - p
    if last_dir ~= -1 and dir ~= last_dir then turns = turns + 1 end
    last_dir = dir
    check = (check * 131 + cur) % 1000003
    steps = steps + 1
    cur = p
  end
  print("path (0,0)->(" .. (W - 1) .. "," .. (H - 1) .. "): " .. steps .. " steps, "
    .. turns .. " turns, cost " .. first_dist[target] .. ", checksum " .. check)
end
print("heap pops " .. all_pops)
