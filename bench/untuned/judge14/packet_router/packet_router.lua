-- Packets through a small network of routers. Each router has its own
-- routing table of prefixes; a packet goes to the longest prefix that holds
-- its destination, hop by hop, until it is delivered, finds no route or
-- runs out of hops. Two routers disagree about one block on purpose, so
-- some packets go round in a loop until their time to live ends.

local function next_seed(s) return (s * 48271) % 2147483647 end

local function ip(a, b, c, d) return ((a * 256 + b) * 256 + c) * 256 + d end

local function dotted(x)
  local a = math.floor(x / 16777216)
  local b = math.floor(x / 65536) % 256
  local c = math.floor(x / 256) % 256
  local d = x % 256
  return string.format("%d.%d.%d.%d", a, b, c, d)
end

-- action: { via = n } or { home = r }
local function route(prefix, plen, action)
  local span = 1
  for _ = 1, 32 - plen do span = span * 2 end
  return { prefix = prefix, plen = plen, span = span, action = action }
end

-- Ring of n routers with chords from every even router four places on.
local function links(n)
  local adj = {}
  for i = 0, n - 1 do adj[i] = {} end
  for i = 0, n - 1 do
    local j = (i + 1) % n
    adj[i][#adj[i] + 1] = j
    adj[j][#adj[j] + 1] = i
    if i % 2 == 0 then
      j = (i + 4) % n
      adj[i][#adj[i] + 1] = j
      adj[j][#adj[j] + 1] = i
    end
  end
  return adj
end

-- First hops of the shortest paths from src, by breadth-first search.
local function first_hops(adj, n, src)
  local hop = {}
  for i = 0, n - 1 do hop[i] = -1 end
  hop[src] = src
  local queue = { src }
  local head = 1
  while head <= #queue do
    local at = queue[head]
    head = head + 1
    for _, nb in ipairs(adj[at]) do
      if hop[nb] < 0 then
        if at == src then hop[nb] = nb else hop[nb] = hop[at] end
        queue[#queue + 1] = nb
      end
    end
  end
  return hop
end

-- Every block of addresses and the router that owns it.
local function blocks(n)
  local out = {}
  for k = 0, n - 1 do
    out[#out + 1] = { ip(10, k, 0, 0), 16, k }
    out[#out + 1] = { ip(172, 16, k * 16, 0), 20, k }
  end
  -- Some /24s were moved to another site and are announced from there.
  for j = 0, 9 do
    out[#out + 1] = { ip(10, j, 100 + j, 0), 24, (j * 5 + 3) % n }
  end
  return out
end

local function table_of(r, owned, hops)
  local t = {}
  for _, b in ipairs(owned) do
    if b[3] == r then
      t[#t + 1] = route(b[1], b[2], { home = r })
    else
      t[#t + 1] = route(b[1], b[2], { via = hops[b[3]] })
    end
  end
  -- Everything else goes towards router 0, the way out; router 0 has no
  -- default and drops what it does not know.
  if r ~= 0 then t[#t + 1] = route(0, 0, { via = hops[0] }) end
  return t
end

local function lookup(tbl, dest)
  local best, best_len = nil, -1
  for _, e in ipairs(tbl) do
    if e.plen > best_len and math.floor(dest / e.span) == math.floor(e.prefix / e.span) then
      best = e.action
      best_len = e.plen
    end
  end
  return best
end

local n = 12
local adj = links(n)
local owned = blocks(n)
local tables = {}
for r = 0, n - 1 do tables[r] = table_of(r, owned, first_hops(adj, n, r)) end
-- The misconfigured pair: 6 and 7 each think the other has 10.11.128.0/17.
tables[6][#tables[6] + 1] = route(ip(10, 11, 128, 0), 17, { via = 7 })
tables[7][#tables[7] + 1] = route(ip(10, 11, 128, 0), 17, { via = 6 })
print(string.format("%d routers, %d routes in router 0, %d in router 7", n, #tables[0], #tables[7]))

local forwarded, received = {}, {}
for i = 0, n - 1 do forwarded[i] = 0; received[i] = 0 end
local delivered, no_route, expired, hops_total, check = 0, 0, 0, 0, 0
local seed = 99991
local packets = 240000
for p = 0, packets - 1 do
  seed = next_seed(seed)
  local at = seed % n
  seed = next_seed(seed)
  local kind = seed % 10
  seed = next_seed(seed)
  local low = seed % 65536
  local dest
  if kind < 6 then
    seed = next_seed(seed)
    dest = ip(10, seed % (n + 2), 0, 0) + low
  elseif kind < 8 then
    seed = next_seed(seed)
    local j = seed % 10
    dest = ip(10, j, 100 + j, low % 256)
  elseif kind < 9 then
    seed = next_seed(seed)
    dest = ip(172, 16, seed % 256, low % 256)
  else
    seed = next_seed(seed)
    dest = seed * 2 + low % 2
  end
  local ttl, hops = 16, 0
  while true do
    local action = lookup(tables[at], dest)
    if action == nil then
      no_route = no_route + 1
      break
    elseif action.home then
      delivered = delivered + 1
      received[at] = received[at] + 1
      check = (check * 7 + dest % 1000 + hops) % 1000003
      break
    else
      forwarded[at] = forwarded[at] + 1
      at = action.via
      hops = hops + 1
      ttl = ttl - 1
      if ttl == 0 then
        expired = expired + 1
        break
      end
    end
  end
  hops_total = hops_total + hops
  if p % 24000 == 0 then
    print(string.format("packet %d to %s ended at router %d after %d hops", p, dotted(dest), at, hops))
  end
end
print(string.format("delivered %d no route %d expired %d hops %d check %d", delivered, no_route, expired, hops_total, check))
print(string.format("hops a packet %.4f", hops_total / packets))
for r = 0, n - 1 do
  print(string.format("router %d forwarded %d received %d", r, forwarded[r], received[r]))
end
