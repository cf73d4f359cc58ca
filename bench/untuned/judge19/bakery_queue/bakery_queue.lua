-- A bakery day by day: customers queue by priority (pre-orders first, then
-- walk-ins, each in order of arrival), three clerks serve them, and a baker
-- bakes a new batch whenever the shelf runs low.

local function next_rand(s) return (s * 48271) % 2147483647 end

local function heap_push(h, n, c)
  h[n + 1] = c
  local i = n
  while i > 0 do
    local p = math.floor((i - 1) / 2)
    if h[i + 1].key >= h[p + 1].key then return end
    h[i + 1], h[p + 1] = h[p + 1], h[i + 1]
    i = p
  end
end

local function heap_drop(h, n)
  n = n - 1
  h[1] = h[n + 1]
  local i = 0
  while true do
    local l = 2 * i + 1
    local r = l + 1
    local m = i
    if l < n and h[l + 1].key < h[m + 1].key then m = l end
    if r < n and h[r + 1].key < h[m + 1].key then m = r end
    if m == i then return end
    h[i + 1], h[m + 1] = h[m + 1], h[i + 1]
    i = m
  end
end

local seed = 2024
local days = 12000
local next_id = 0
local all_served = {0, 0}
local all_wait = {0, 0}
for day = 1, days do
  local h = {}
  local n = 0
  local stock = 40
  local baking = 0
  local batches = 0
  local busy = {0, 0, 0}
  local served = {0, 0}
  local waited = {0, 0}
  local worst = 0
  for t = 0, 599 do
    seed = next_rand(seed)
    local come = 0
    if seed % 100 < 8 then come = 2 elseif seed % 100 < 38 then come = 1 end
    for k = 1, come do
      seed = next_rand(seed)
      local kind = 1
      if seed % 10 < 2 then kind = 0 end
      seed = next_rand(seed)
      local items = 1 + seed % 5
      next_id = next_id + 1
      heap_push(h, n, {key = kind * 100000000 + next_id, id = next_id, kind = kind, items = items, arrive = t})
      n = n + 1
    end
    if baking > 0 then
      baking = baking - 1
      if baking == 0 then
        stock = stock + 30
        batches = batches + 1
      end
    elseif stock < 25 then
      baking = 12
    end
    for c = 1, 3 do
      if busy[c] <= t and n > 0 then
        local front = h[1]
        if front.items <= stock then
          heap_drop(h, n)
          n = n - 1
          stock = stock - front.items
          local w = t - front.arrive
          local k = front.kind + 1
          served[k] = served[k] + 1
          waited[k] = waited[k] + w
          if w > worst then worst = w end
          busy[c] = t + 1 + front.items
        end
      end
    end
  end
  if day % 600 == 0 then
    local avg0, avg1 = 0, 0
    if served[1] > 0 then avg0 = math.floor(waited[1] * 1000 / served[1]) end
    if served[2] > 0 then avg1 = math.floor(waited[2] * 1000 / served[2]) end
    print(string.format("day %d: pre-orders %d (wait %d per mille), walk-ins %d (wait %d per mille), worst %d, left %d, batches %d, shelf %d",
      day, served[1], avg0, served[2], avg1, worst, n, batches, stock))
  end
  all_served[1] = all_served[1] + served[1]
  all_served[2] = all_served[2] + served[2]
  all_wait[1] = all_wait[1] + waited[1]
  all_wait[2] = all_wait[2] + waited[2]
end
print(string.format("customers %d, served %d + %d, mean waits %d and %d per ten thousand",
  next_id, all_served[1], all_served[2], math.floor(all_wait[1] * 10000 / all_served[1]), math.floor(all_wait[2] * 10000 / all_served[2])))
