-- Water network, each step's link flows worked out first, then applied
-- (same program as main.tovu).
local CONFIG_NODES, CONFIG_RESERVOIRS, CONFIG_LINKS = 80, 3, 200
local CONFIG_DAYS, CONFIG_STEPS_PER_HOUR, CONFIG_REPORT_DAYS = 60, 30, 5
local DEMAND_CURVE = {0.5, 0.4, 0.4, 0.4, 0.5, 0.8, 1.3, 1.7, 1.6, 1.3, 1.1, 1.0,
                      1.1, 1.0, 0.9, 0.9, 1.0, 1.2, 1.6, 1.8, 1.5, 1.1, 0.8, 0.6}

local function random_next(state) return (state * 16807) % 2147483647 end
local function random_value(state) return state / 2147483647 end
local function min_of(a, b) if a < b then return a else return b end end
local function max_of(a, b) if a > b then return a else return b end end

local function valve_is_open(open_hour, close_hour, hour)
  return hour >= open_hour and hour < close_hour
end

local function pipe_flow(dh, capacity)
  local q = math.sqrt(math.abs(dh)) * capacity * 0.8
  q = min_of(q, capacity)
  if dh < 0 then return 0 - q end
  return q
end

local function compute_flow(link, levels, hour)
  local dh = levels[link.from + 1] - levels[link.to + 1]
  local kind = link.kind
  if kind.tag == "Pipe" then
    return pipe_flow(dh, link.capacity)
  elseif kind.tag == "Pump" then
    if dh + kind.power > 0 then return min_of(math.sqrt(dh + kind.power) * link.capacity * 0.6, link.capacity * 1.5) end
    return 0
  else
    if valve_is_open(kind.open_hour, kind.close_hour, hour) then return pipe_flow(dh, link.capacity) end
    return 0
  end
end

local function power_of(link)
  if link.kind.tag == "Pump" then return link.kind.power end
  return 0
end

local function water_in(node, level)
  if node.reservoir then return 1000000 end
  return max_of(0, (level - node.elev) * node.area)
end

local function sorted_indices(values)
  local order = {}
  for i = 0, #values - 1 do
    order[#order + 1] = i
    local j = #order - 1
    while j > 0 and values[order[j] + 1] < values[order[j + 1] + 1] do
      order[j], order[j + 1] = order[j + 1], order[j]
      j = j - 1
    end
  end
  return order
end

local function report_line(title, values, count)
  local order = sorted_indices(values)
  local parts = {"  " .. title .. ":"}
  for i = 1, count do
    parts[#parts + 1] = string.format(" %d=%.2f", order[i], values[order[i] + 1])
  end
  return table.concat(parts)
end

local function make_network(seed)
  local state = seed
  local function r4()
    local r = {}
    for n = 1, 4 do
      state = random_next(state)
      r[n] = random_value(state)
    end
    return r
  end
  local nodes = {}
  for id = 0, CONFIG_NODES - 1 do
    local r = r4()
    if id < CONFIG_RESERVOIRS then
      nodes[#nodes + 1] = {id = id, elev = 50 + r[1] * 10, area = 5000, depth = 20, demand = 0, reservoir = true}
    else
      nodes[#nodes + 1] = {id = id, elev = 10 + r[1] * 30, area = 40 + r[2] * 80, depth = 3 + r[3] * 4, demand = 0.2 + r[4] * 0.5, reservoir = false}
    end
  end
  local links = {}
  for id = 0, CONFIG_LINKS - 1 do
    local r = r4()
    local tree = id < CONFIG_NODES - CONFIG_RESERVOIRS
    local to, from
    if tree then to = id + CONFIG_RESERVOIRS else to = math.floor(r[2] * CONFIG_NODES) end
    if tree then from = math.floor(r[1] * (id + CONFIG_RESERVOIRS)) else from = math.floor(r[1] * CONFIG_NODES) end
    if to == from then to = (to + 1) % CONFIG_NODES end
    local kind = {tag = "Pipe"}
    if r[3] < 0.1 then kind = {tag = "Pump", power = 2 + r[4] * 4} end
    if r[3] >= 0.1 and r[3] < 0.25 then
      kind = {tag = "Valve", open_hour = math.floor(r[4] * 12), close_hour = math.floor(r[4] * 12) + 4 + math.floor(r[2] * 8)}
    end
    links[#links + 1] = {id = id, from = from, to = to, capacity = 0.8 + r[4] * 2.4, kind = kind}
  end
  return nodes, links
end

local nodes, links = make_network(2027)
local levels, node_short, link_moved = {}, {}, {}
for i, node in ipairs(nodes) do levels[i] = node.elev + node.depth * 0.5; node_short[i] = 0 end
for i = 1, #links do link_moved[i] = 0 end
local totals = {supply = 0, shortage = 0, spill = 0, work = 0}
local dt = 1 / CONFIG_STEPS_PER_HOUR
local total_steps = CONFIG_DAYS * 24 * CONFIG_STEPS_PER_HOUR
local step = 0
while step < total_steps do
  local hour = math.floor(step / CONFIG_STEPS_PER_HOUR) % 24
  local flows = {}
  for i, link in ipairs(links) do flows[i] = compute_flow(link, levels, hour) end
  for i = 1, #links do
    local link = links[i]
    local q = flows[i] * dt
    local src, dst
    if q > 0 then src, dst = link.from + 1, link.to + 1 else src, dst = link.to + 1, link.from + 1 end
    local amount = min_of(math.abs(q), water_in(nodes[src], levels[src]))
    if amount > 0 then
      levels[src] = levels[src] - amount / nodes[src].area
      levels[dst] = levels[dst] + amount / nodes[dst].area
      link_moved[i] = link_moved[i] + amount
      totals = {supply = totals.supply, shortage = totals.shortage, spill = totals.spill, work = totals.work + amount * power_of(link)}
    end
  end
  for i = 1, #nodes do
    local node = nodes[i]
    local top = node.elev + node.depth
    if node.reservoir then
      totals = {supply = totals.supply + (top - levels[i]) * node.area, shortage = totals.shortage, spill = totals.spill, work = totals.work}
      levels[i] = top
    else
      local wanted = node.demand * DEMAND_CURVE[hour + 1] * dt
      local served = min_of(wanted, max_of(0, (levels[i] - node.elev) * node.area))
      local missing = wanted - served
      node_short[i] = node_short[i] + missing
      local level = levels[i] - served / node.area
      local over = max_of(0, level - top)
      totals = {supply = totals.supply, shortage = totals.shortage + missing, spill = totals.spill + over * node.area, work = totals.work}
      levels[i] = level - over
    end
  end
  step = step + 1
  if step % (CONFIG_REPORT_DAYS * 24 * CONFIG_STEPS_PER_HOUR) == 0 then
    local dry = 0
    for _, node in ipairs(nodes) do
      if not node.reservoir and levels[node.id + 1] - node.elev < 0.01 then dry = dry + 1 end
    end
    print(string.format("day %d: supply=%.2f shortage=%.2f spill=%.2f pump_work=%.2f dry_nodes=%d",
      math.floor(step / (24 * CONFIG_STEPS_PER_HOUR)), totals.supply, totals.shortage, totals.spill, totals.work, dry))
    print(report_line("most short", node_short, 8))
    print(report_line("busiest", link_moved, 8))
  end
end
