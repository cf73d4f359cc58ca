-- A bank with several teller queues: customers arrive from a generator,
-- join the shortest queue and are served with generated service times.
local function next_seed(seed)
  return (seed * 1109 + 12345) % 65536
end

-- queue numbers start at 1 here
local function shortest_queue(queues)
  local best = 1
  for i = 2, #queues do
    if #queues[i] < #queues[best] then
      best = i
    end
  end
  return best
end

local function drop_first(xs)
  local rest = {}
  for i = 2, #xs do
    rest[#rest + 1] = xs[i]
  end
  return rest
end

local tellers = 5
local queues = {}
local busy = {}
for t = 1, tellers do
  queues[t] = {}
  busy[t] = 0
end
local seed = 31
local next_id = 0
local waited = 0
local served = 0
local longest = 0
for tick = 0, 299999 do
  -- arrivals: none, one or two customers this tick
  seed = next_seed(seed)
  local roll = math.floor(seed / 64) % 20
  local arrivals = 0
  if roll < 8 then arrivals = 1 end
  if roll < 2 then arrivals = 2 end
  for a = 1, arrivals do
    seed = next_seed(seed)
    local service = 2 + math.floor(seed / 128) % 12
    local q = shortest_queue(queues)
    local queue = queues[q]
    queue[#queue + 1] = { id = next_id, arrive = tick, service = service }
    next_id = next_id + 1
    if #queue > longest then longest = #queue end
  end
  -- each free teller takes the first customer of its queue
  for t = 1, tellers do
    if busy[t] > 0 then
      busy[t] = busy[t] - 1
    end
    if busy[t] == 0 then
      local queue = queues[t]
      if #queue > 0 then
        local customer = queue[1]
        waited = waited + (tick - customer.arrive)
        served = served + 1
        busy[t] = customer.service
        queues[t] = drop_first(queue)
      end
    end
  end
end
local left = 0
for t = 1, tellers do
  left = left + #queues[t]
end
print("arrived " .. next_id .. " served " .. served .. " still waiting " .. left)
print("total wait " .. waited .. " longest queue " .. longest)
