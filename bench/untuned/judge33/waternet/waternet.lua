-- A town's water network: reservoirs, tanks and junctions joined by pipes,
-- pumps and timed valves, run hour by hour for some days. Each step moves
-- water along every pipe by the head difference, serves the demand of each
-- node by the hour's pattern, and books shortages, spills and pump work.

local NODES = 80
local PIPES = 200
local STEPS_PER_HOUR = 30
local DAYS = 60
local DT = 0.05
local PATTERN = {0.3, 0.25, 0.2, 0.2, 0.3, 0.6, 1.1, 1.5, 1.4, 1.2, 1.0, 1.0,
                 1.1, 1.0, 0.9, 0.9, 1.0, 1.3, 1.6, 1.5, 1.2, 0.9, 0.6, 0.4}

local sqrt, abs, floor = math.sqrt, math.abs, math.floor
local fmt = string.format

local seed = 20250101
local function next_seed()
  seed = (seed * 16807) % 2147483647
  return seed
end

local function make_nodes()
  local nodes = {}
  for i = 0, NODES - 1 do
    local elev = next_seed() % 40
    local cap = 20 + next_seed() % 60
    local demand = 0.2 + (next_seed() % 30) / 37
    local src = i < 3
    if src then
      elev = 60 + i * 5
      cap = 500
      demand = 0
    end
    nodes[i + 1] = {name = "N" .. i, elev = elev, cap = cap, demand = demand, source = src}
  end
  return nodes
end

local function make_pipes()
  local pipes = {}
  for i = 0, PIPES - 1 do
    local s = next_seed()
    local a, b
    if i < NODES - 1 then a = i else a = s % NODES end
    s = next_seed()
    if i < NODES - 1 then b = i + 1 else b = s % NODES end
    if a == b then b = (b + 7) % NODES end
    local k = 0.2 + (next_seed() % 50) / 100
    s = next_seed()
    local pick = s % 10
    local link
    if pick < 7 then
      link = {kind = "plain", k = k}
    elseif pick < 9 then
      link = {kind = "pump", k = k, head = 5 + s % 11}
    else
      link = {kind = "valve", k = k, from = 6 + s % 6, till = 14 + s % 8}
    end
    pipes[i + 1] = {a = a + 1, b = b + 1, link = link}
  end
  return pipes
end

local function pipe_flow(k, dh)
  if dh >= 0 then return k * sqrt(dh) else return 0 - k * sqrt(0 - dh) end
end

local function link_flow(link, dh, hour)
  local kind = link.kind
  if kind == "plain" then
    return pipe_flow(link.k, dh)
  elseif kind == "pump" then
    return pipe_flow(link.k, dh + link.head)
  else
    if hour >= link.from and hour < link.till then return pipe_flow(link.k, dh) end
    return 0
  end
end

local function pump_head(link)
  if link.kind == "pump" then return link.head end
  return 0
end

local function simulate(nodes, pipes)
  local levels, short, moved = {}, {}, {}
  for i = 1, NODES do levels[i] = nodes[i].cap / 2; short[i] = 0 end
  for j = 1, PIPES do moved[j] = 0 end
  local supplied, served, spilled, work = 0, 0, 0, 0
  local report = {}
  local total_steps = DAYS * 24 * STEPS_PER_HOUR
  local step = 0
  while step < total_steps do
    local hour = floor(step / STEPS_PER_HOUR) % 24
    local factor = PATTERN[hour + 1]
    for j = 1, PIPES do
      local p = pipes[j]
      local la, lb = levels[p.a], levels[p.b]
      local dh = nodes[p.a].elev + la - nodes[p.b].elev - lb
      local f = link_flow(p.link, dh, hour) * DT
      if f > la * 0.25 then f = la * 0.25 end
      if f < 0 - lb * 0.25 then f = 0 - lb * 0.25 end
      levels[p.a] = la - f
      levels[p.b] = levels[p.b] + f
      moved[j] = moved[j] + abs(f)
      work = work + abs(f) * pump_head(p.link)
    end
    for i = 1, NODES do
      local n = nodes[i]
      local lv = levels[i]
      if n.source then
        supplied = supplied + (n.cap / 2 - lv)
        lv = n.cap / 2
      else
        local need = n.demand * factor * DT
        if lv >= need then
          served = served + need
          lv = lv - need
        else
          served = served + lv
          short[i] = short[i] + need - lv
          lv = 0
        end
        if lv > n.cap then
          spilled = spilled + lv - n.cap
          lv = n.cap
        end
      end
      levels[i] = lv
    end
    step = step + 1
    if step % (5 * 24 * STEPS_PER_HOUR) == 0 then
      local stored = 0
      for i = 4, NODES do stored = stored + levels[i] end
      report[#report + 1] = fmt("day %d: supplied %.2f served %.2f spilled %.2f stored %.2f pump work %.1f",
        floor(step / (24 * STEPS_PER_HOUR)), supplied, served, spilled, stored, work)
    end
  end
  return levels, short, moved, report
end

-- Indexes of the count largest values, largest first, ties to the lower index.
local function top_indexes(values, count)
  local taken, out = {}, {}
  for _ = 1, count do
    local best = nil
    for i = 1, #values do
      if not taken[i] then
        if best == nil or values[i] > values[best] then best = i end
      end
    end
    taken[best] = true
    out[#out + 1] = best
  end
  return out
end

local function link_name(link)
  if link.kind == "plain" then
    return fmt("pipe k=%.2f", link.k)
  elseif link.kind == "pump" then
    return fmt("pump k=%.2f head %d", link.k, link.head)
  else
    return fmt("valve k=%.2f open %d-%d", link.k, link.from, link.till)
  end
end

local nodes = make_nodes()
local pipes = make_pipes()
local pumps, valves = 0, 0
for _, p in ipairs(pipes) do
  if p.link.kind == "pump" then pumps = pumps + 1 end
  if p.link.kind == "valve" then valves = valves + 1 end
end
print(fmt("network: %d nodes, %d links (%d pumps, %d valves)", NODES, PIPES, pumps, valves))
local levels, short, moved, report = simulate(nodes, pipes)
for _, line in ipairs(report) do print(line) end
print("most short of water:")
for _, i in ipairs(top_indexes(short, 8)) do
  local n = nodes[i]
  print(fmt("  %s demand %.2f short %.2f level %.2f", n.name, n.demand, short[i], levels[i]))
end
print("busiest links:")
for _, j in ipairs(top_indexes(moved, 8)) do
  local p = pipes[j]
  print(fmt("  %s -> %s %s moved %.2f", nodes[p.a].name, nodes[p.b].name, link_name(p.link), moved[j]))
end
local dry = 0
for i = 1, NODES do if levels[i] < 0.5 then dry = dry + 1 end end
print("dry nodes at the end: " .. dry)
