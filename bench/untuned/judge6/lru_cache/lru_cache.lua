-- Simulates a least-recently-used cache in front of a slow store for a generated
-- stream of key lookups whose hot set drifts over time. For several cache sizes it
-- counts hits, misses and evictions, and shows the most recent keys at the end.

local KEYS = 5000
local REQUESTS = 700000
local seed = 777

local function rand_int(n)
  seed = (seed * 48271) % 2147483647
  return seed % n
end

local function make_requests()
  local reqs = {}
  local hot_base = 0
  for i = 0, REQUESTS - 1 do
    if i % 40000 == 0 then hot_base = rand_int(KEYS - 200) end
    local r = rand_int(1000)
    local key
    if r < 620 then
      key = hot_base + rand_int(200)
    elseif r < 900 then
      key = rand_int(1500)
    else
      key = rand_int(KEYS)
    end
    reqs[i] = key
  end
  return reqs
end

-- The value the slow store would give for a key.
local function load_value(key)
  return (key * 7919 + 13) % 1000
end

local function two_digits(n)
  if n < 10 then return "0" .. n end
  return tostring(n)
end

local function simulate(reqs, cap)
  local slot_of = {}
  for k = 0, KEYS - 1 do slot_of[k] = -1 end
  -- Node 0 is the sentinel: its next is the most recent entry, its prev the least.
  local node_key, node_val, prev, next = { [0] = -1 }, { [0] = 0 }, { [0] = 0 }, { [0] = 0 }
  local used = 0
  local hits, misses, evictions = 0, 0, 0
  local evict_check, value_sum, time_units = 0, 0, 0
  for i = 0, REQUESTS - 1 do
    local key = reqs[i]
    local node = slot_of[key]
    if node >= 0 then
      hits = hits + 1
      value_sum = value_sum + node_val[node]
      time_units = time_units + 1
      -- unlink
      next[prev[node]] = next[node]
      prev[next[node]] = prev[node]
    else
      misses = misses + 1
      if used < cap then
        used = used + 1
        node = used
      else
        node = prev[0]
        local old = node_key[node]
        slot_of[old] = -1
        evictions = evictions + 1
        evict_check = (evict_check * 31 + old) % 1000003
        next[prev[node]] = next[node]
        prev[next[node]] = prev[node]
      end
      node_key[node] = key
      node_val[node] = load_value(key)
      value_sum = value_sum + node_val[node]
      time_units = time_units + 40 + node_val[node] % 17
      slot_of[key] = node
    end
    -- link at the front
    local first = next[0]
    prev[node] = 0
    next[node] = first
    prev[first] = node
    next[0] = node
  end
  local recent, oldest = {}, {}
  local node = next[0]
  while node ~= 0 and #recent < 5 do
    recent[#recent + 1] = tostring(node_key[node])
    node = next[node]
  end
  node = prev[0]
  while node ~= 0 and #oldest < 5 do
    oldest[#oldest + 1] = tostring(node_key[node])
    node = prev[node]
  end
  local pct = math.floor(hits * 10000 / REQUESTS)
  print("capacity " .. cap .. ": hits " .. hits .. ", misses " .. misses .. ", evictions "
    .. evictions .. ", hit rate " .. math.floor(pct / 100) .. "." .. two_digits(pct % 100) .. "%")
  print("  time " .. time_units .. ", values " .. value_sum .. ", eviction checksum " .. evict_check)
  print("  newest " .. table.concat(recent, " ") .. " / oldest " .. table.concat(oldest, " "))
end

local reqs = make_requests()
local distinct, seen = 0, {}
for i = 0, REQUESTS - 1 do
  if not seen[reqs[i]] then
    seen[reqs[i]] = true
    distinct = distinct + 1
  end
end
print("requests " .. REQUESTS .. ", distinct keys " .. distinct)
for _, cap in ipairs({ 50, 200, 400, 1000, 2500 }) do
  simulate(reqs, cap)
end
