-- A dispatch desk: every day a batch of orders comes in; they are sorted
-- with a binary heap (most urgent first, then oldest, then lowest number)
-- and the day's report lists the head of the queue and a few totals.

local SYLLABLES = {"ka", "lo", "mi", "ren", "to", "sa", "vi", "dun", "el", "or", "pa", "qui"}

local function next_rand(s) return (s * 48271) % 2147483647 end

-- Whether order a goes out before order b.
local function before(a, b)
  if a.priority ~= b.priority then return a.priority > b.priority end
  if a.hour ~= b.hour then return a.hour < b.hour end
  return a.id < b.id
end

-- Moves the item at i (0-based) down until both its children go out after it.
local function sift_down(heap, i, n)
  while true do
    local first = i
    local l = 2 * i + 1
    local r = l + 1
    if l < n and before(heap[first + 1], heap[l + 1]) then first = l end
    if r < n and before(heap[first + 1], heap[r + 1]) then first = r end
    if first == i then return end
    heap[i + 1], heap[first + 1] = heap[first + 1], heap[i + 1]
    i = first
  end
end

-- The heap keeps the order that goes out LAST on top, so popping the top
-- to the end of the list leaves the list in dispatch order.
local function heap_sort(items)
  local n = #items
  for i = math.floor(n / 2) - 1, 0, -1 do sift_down(items, i, n) end
  for last = n - 1, 1, -1 do
    items[1], items[last + 1] = items[last + 1], items[1]
    sift_down(items, 0, last)
  end
  return items
end

local function order_text(o)
  return string.format("#%d %s p%d h%d %d.%02d", o.id, o.customer, o.priority, o.hour, math.floor(o.cents / 100), o.cents % 100)
end

local seed = 4242
local next_id = 1
local grand = 0
local checksum = 0
for day = 0, 15 do
  local batch = {}
  for k = 1, 40000 do
    seed = next_rand(seed)
    local name = SYLLABLES[seed % 12 + 1]
    seed = next_rand(seed)
    name = name .. SYLLABLES[seed % 12 + 1]
    seed = next_rand(seed)
    local cents = 100 + seed % 99900
    seed = next_rand(seed)
    local priority = seed % 5
    seed = next_rand(seed)
    local hour = seed % 24
    batch[#batch + 1] = {id = next_id, customer = name, cents = cents, priority = priority, hour = hour}
    next_id = next_id + 1
  end
  local sorted = heap_sort(batch)
  local bad_pairs = 0
  local per_priority = {0, 0, 0, 0, 0}
  local day_cents = 0
  for i = 1, #sorted do
    local o = sorted[i]
    if i > 1 and before(o, sorted[i - 1]) then bad_pairs = bad_pairs + 1 end
    per_priority[o.priority + 1] = per_priority[o.priority + 1] + 1
    day_cents = day_cents + o.cents
    checksum = (checksum * 7 + o.id * i) % 1000000007
  end
  print(string.format("day %d: %d orders, %d out of order, by priority %s", day, #sorted, bad_pairs, table.concat(per_priority, "/")))
  for j = 1, 3 do print("  " .. order_text(sorted[j])) end
  print("  last " .. order_text(sorted[#sorted]))
  grand = grand + day_cents
end
print(string.format("total %d cents, checksum %d", grand, checksum))
