-- A hash set of texts written by hand: open addressing with linear
-- probing, "" for a free slot and "~" for a removed one, doubled when
-- three quarters full. Words come from a small random generator.

local LETTERS = "abcdefghijklmnopqrstuvwxyz"

local function next_seed(x) return (x * 16807) % 2147483647 end

local function hash_word(w)
  local h = 7
  for i = 1, #w do
    h = (h * 31 + w:byte(i)) % 1000000007
  end
  return h
end

-- Slots are kept 0-based, as slot numbers take part in the checksum.
local function find_slot(slots, cap, w)
  local i = hash_word(w) % cap
  while slots[i] ~= "" do
    if slots[i] == w then return i end
    i = (i + 1) % cap
  end
  return -1
end

local function free_slot(slots, cap, w)
  local i = hash_word(w) % cap
  local spot = -1
  while slots[i] ~= "" do
    if spot < 0 and slots[i] == "~" then spot = i end
    i = (i + 1) % cap
  end
  if spot >= 0 then return spot end
  return i
end

local function empty_slots(cap)
  local slots = {}
  for i = 0, cap - 1 do slots[i] = "" end
  return slots
end

local function grow(slots, cap)
  local bigger = empty_slots(cap * 2)
  for i = 0, cap - 1 do
    local w = slots[i]
    if w ~= "" and w ~= "~" then bigger[free_slot(bigger, cap * 2, w)] = w end
  end
  return bigger, cap * 2
end

local function make_word(seed)
  local n = 2 + seed % 4
  local w = ""
  local x = seed
  for _ = 1, n do
    x = next_seed(x)
    local k = x % 9
    w = w .. LETTERS:sub(k + 1, k + 1)
  end
  return w
end

local cap = 16
local slots = empty_slots(cap)
local count, used = 0, 0
local seed = 4242
local added, dropped, hits = 0, 0, 0
for step = 1, 1000000 do
  seed = next_seed(seed)
  local w = make_word(seed)
  local kind = seed % 10
  if kind < 6 then
    if find_slot(slots, cap, w) < 0 then
      local at = free_slot(slots, cap, w)
      if slots[at] == "" then used = used + 1 end
      slots[at] = w
      count = count + 1
      added = added + 1
      if used * 4 >= cap * 3 then
        slots, cap = grow(slots, cap)
        used = count
      end
    end
  elseif kind < 8 then
    local at = find_slot(slots, cap, w)
    if at >= 0 then
      slots[at] = "~"
      count = count - 1
      dropped = dropped + 1
    end
  else
    if find_slot(slots, cap, w) >= 0 then hits = hits + 1 end
  end
  if step % 200000 == 0 then
    print(string.format("step %d count %d used %d cap %d", step, count, used, cap))
  end
end
print(string.format("added %d dropped %d hits %d", added, dropped, hits))
local sum = 0
local longest = ""
for i = 0, cap - 1 do
  local w = slots[i]
  if w ~= "" and w ~= "~" then
    sum = (sum + hash_word(w) * (i + 1)) % 1000000007
    if #w > #longest then longest = w end
  end
end
print(string.format("checksum %d longest %s", sum, longest))
