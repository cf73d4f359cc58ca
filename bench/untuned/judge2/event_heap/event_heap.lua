-- A discrete event simulation: customers arrive, are served and sometimes
-- leave for a while; the pending events wait in a binary min-heap kept in
-- an array, ordered by time and then by event number.
local function before(a, b)
  if a.time ~= b.time then return a.time < b.time end
  return a.id < b.id
end

-- The heap is 1-based here: the children of i are 2i and 2i+1.
local function sift_up(heap, i)
  while i > 1 do
    local parent = math.floor(i / 2)
    if before(heap[i], heap[parent]) then
      heap[i], heap[parent] = heap[parent], heap[i]
      i = parent
    else
      return
    end
  end
end

local function sift_down(heap, n)
  local i = 1
  while true do
    local left = 2 * i
    local right = left + 1
    local least = i
    if left <= n and before(heap[left], heap[least]) then least = left end
    if right <= n and before(heap[right], heap[least]) then least = right end
    if least == i then return end
    heap[i], heap[least] = heap[least], heap[i]
    i = least
  end
end

local function push(heap, n, e)
  heap[n + 1] = e
  sift_up(heap, n + 1)
end

local seed = 99
local heap = {}
local n = 0
local next_id = 0
while n < 500 do
  seed = (seed * 1109 + 12345) % 65536
  push(heap, n, {time = seed % 1000, kind = 0, id = next_id})
  n = n + 1
  next_id = next_id + 1
end
local counts = {[0] = 0, 0, 0}
local processed, checksum, last_time, largest = 0, 0, 0, n
while processed < 150000 do
  local e = heap[1]
  heap[1] = heap[n]
  n = n - 1
  sift_down(heap, n)
  processed = processed + 1
  counts[e.kind] = counts[e.kind] + 1
  checksum = (checksum * 31 + e.time % 1009 + e.kind) % 1000003
  last_time = e.time
  seed = (seed * 1109 + 12345) % 65536
  local r = math.floor(seed / 16)
  local nxt
  if e.kind == 0 then
    nxt = {time = e.time + 1 + r % 50, kind = 1, id = next_id}
  elseif e.kind == 1 then
    if r % 4 == 0 then
      nxt = {time = e.time + 5 + r % 7, kind = 2, id = next_id}
    else
      nxt = {time = e.time + 1 + r % 300, kind = 0, id = next_id}
    end
  else
    nxt = {time = e.time + 1 + r % 500, kind = 0, id = next_id}
  end
  push(heap, n, nxt)
  n = n + 1
  next_id = next_id + 1
  if r % 1000 == 0 then
    seed = (seed * 1109 + 12345) % 65536
    push(heap, n, {time = e.time + seed % 100, kind = 0, id = next_id})
    n = n + 1
    next_id = next_id + 1
  end
  if n > largest then largest = n end
end
print("events " .. processed .. " arrivals " .. counts[0] .. " services " .. counts[1] .. " breaks " .. counts[2])
print("pending " .. n .. " largest heap " .. largest .. " last time " .. last_time .. " checksum " .. checksum)
