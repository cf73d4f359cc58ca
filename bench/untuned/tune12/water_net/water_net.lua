-- A town water network: reservoirs feed nodes through pipes, pumps and
-- valves that open at set hours (same program as main.tovu).
local NODES, RESERVOIRS, LINKS, DAYS, SPH = 80, 3, 200, 60, 30
local PATTERN = {0.5, 0.4, 0.4, 0.4, 0.5, 0.8, 1.3, 1.7, 1.6, 1.3, 1.1, 1.0,
                 1.1, 1.0, 0.9, 0.9, 1.0, 1.2, 1.6, 1.8, 1.5, 1.1, 0.8, 0.6}

local function next_seed(s) return (s * 16807) % 2147483647 end

local function clamp(x, limit)
  if x > limit then return limit end
  if x < 0 - limit then return 0 - limit end
  return x
end

local function head_flow(dh, cap)
  if dh >= 0 then return clamp(math.sqrt(dh) * cap * 0.8, cap) end
  return 0 - clamp(math.sqrt(0 - dh) * cap * 0.8, cap)
end

local function link_flow(lk, levels, hour)
  local dh = levels[lk.from + 1] - levels[lk.to + 1]
  local kind = lk.kind
  if kind.tag == "Pipe" then
    return head_flow(dh, lk.capacity)
  elseif kind.tag == "Pump" then
    local power = kind.power
    if dh + power > 0 then return clamp(math.sqrt(dh + power) * lk.capacity * 0.6, lk.capacity * 1.5) end
    return 0
  else
    if hour >= kind.open and hour < kind.close then return head_flow(dh, lk.capacity) end
    return 0
  end
end

local function available(node, level)
  if node.reservoir then return 1000000 end
  local v = (level - node.elev) * node.area
  if v < 0 then return 0 end
  return v
end

local function pump_power(lk)
  if lk.kind.tag == "Pump" then return lk.kind.power end
  return 0
end

local function top_indices(values, count)
  local taken, out = {}, {}
  for i = 1, #values do taken[i] = false end
  for k = 1, count do
    local best, best_v = -1, -1
    for i = 1, #values do
      if not taken[i] and values[i] > best_v then best, best_v = i, values[i] end
    end
    taken[best] = true
    out[#out + 1] = best - 1
  end
  return out
end

local function show_top(label, idx, values)
  local parts = {"  " .. label .. ":"}
  for k = 1, #idx do parts[#parts + 1] = string.format(" %d=%.2f", idx[k], values[idx[k] + 1]) end
  print(table.concat(parts))
end

local seed = 12345
local function rnd()
  seed = next_seed(seed)
  return seed / 2147483647
end

local nodes = {}
for i = 0, NODES - 1 do
  local r1, r2, r3, r4 = rnd(), rnd(), rnd(), rnd()
  if i < RESERVOIRS then
    nodes[#nodes + 1] = {elev = 50 + r1 * 10, area = 5000, depth = 20, demand = 0, reservoir = true}
  else
    nodes[#nodes + 1] = {elev = 10 + r1 * 30, area = 40 + r2 * 80, depth = 3 + r3 * 4, demand = 0.2 + r4 * 0.5, reservoir = false}
  end
end
local links = {}
for i = 0, LINKS - 1 do
  local r1, r2, r3, r4 = rnd(), rnd(), rnd(), rnd()
  local to, from
  if i < NODES - RESERVOIRS then to = i + RESERVOIRS else to = math.floor(r2 * NODES) end
  if i < NODES - RESERVOIRS then from = math.floor(r1 * (i + RESERVOIRS)) else from = math.floor(r1 * NODES) end
  if to == from then to = (to + 1) % NODES end
  local kind
  if r3 < 0.1 then kind = {tag = "Pump", power = 2 + r4 * 4}
  elseif r3 < 0.25 then kind = {tag = "Valve", open = math.floor(r4 * 12), close = math.floor(r4 * 12) + 4 + math.floor(r2 * 8)}
  else kind = {tag = "Pipe"} end
  links[#links + 1] = {from = from, to = to, capacity = 0.8 + r4 * 2.4, kind = kind}
end

local levels, short, busy = {}, {}, {}
for i = 1, NODES do levels[i] = nodes[i].elev + nodes[i].depth * 0.5; short[i] = 0 end
for j = 1, LINKS do busy[j] = 0 end
local supply, shortage, spill, work = 0, 0, 0, 0
local dt = 1 / SPH
local steps = DAYS * 24 * SPH
local step = 0
while step < steps do
  local hour = math.floor(step / SPH) % 24
  for j = 1, LINKS do
    local lk = links[j]
    local vol = link_flow(lk, levels, hour) * dt
    local src, dst
    if vol > 0 then src, dst = lk.from + 1, lk.to + 1 else src, dst = lk.to + 1, lk.from + 1 end
    local amount = math.abs(vol)
    local can = available(nodes[src], levels[src])
    if amount > can then amount = can end
    if amount > 0 then
      levels[src] = levels[src] - amount / nodes[src].area
      levels[dst] = levels[dst] + amount / nodes[dst].area
      busy[j] = busy[j] + amount
      work = work + amount * pump_power(lk)
    end
  end
  for k = 1, NODES do
    local n = nodes[k]
    if n.reservoir then
      local top = n.elev + n.depth
      supply = supply + (top - levels[k]) * n.area
      levels[k] = top
    else
      local want = n.demand * PATTERN[hour + 1] * dt
      local have = (levels[k] - n.elev) * n.area
      local got
      if have < want then if have > 0 then got = have else got = 0 end else got = want end
      shortage = shortage + (want - got)
      short[k] = short[k] + (want - got)
      local level = levels[k] - got / n.area
      local top = n.elev + n.depth
      if level > top then
        spill = spill + (level - top) * n.area
        level = top
      end
      levels[k] = level
    end
  end
  step = step + 1
  if step % (5 * 24 * SPH) == 0 then
    local dry = 0
    for k = 1, NODES do
      if not nodes[k].reservoir and levels[k] - nodes[k].elev < 0.01 then dry = dry + 1 end
    end
    print(string.format("day %d: supply %.2f shortage %.2f spill %.2f pump %.2f dry %d",
      math.floor(step / (24 * SPH)), supply, shortage, spill, work, dry))
    show_top("short", top_indices(short, 8), short)
    show_top("busy", top_indices(busy, 8), busy)
  end
end
