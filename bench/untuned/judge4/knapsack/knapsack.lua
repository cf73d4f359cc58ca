-- 0/1 knapsack by dynamic programming: one list of best values per
-- capacity, updated from the top down for each item, over several
-- generated item sets.
local function next_seed(seed)
  return (seed * 1109 + 12345) % 65536
end

local function make_items(count, seed)
  local items = {}
  for i = 1, count do
    seed = next_seed(seed)
    local w = 5 + math.floor(seed / 32) % 60
    seed = next_seed(seed)
    local v = 10 + math.floor(seed / 16) % 200
    items[#items + 1] = { weight = w, value = v }
  end
  return items
end

-- the best value for capacity c is best[c + 1]
local function best_value(items, capacity)
  local best = {}
  for c = 0, capacity do
    best[c + 1] = 0
  end
  for i = 1, #items do
    local item = items[i]
    for c = capacity, item.weight, -1 do
      local with_item = best[c - item.weight + 1] + item.value
      if with_item > best[c + 1] then
        best[c + 1] = with_item
      end
    end
  end
  return best[capacity + 1]
end

local total = 0
for set = 0, 7 do
  local count = 100 + set * 20
  local capacity = 2000 + set * 400
  local items = make_items(count, 1000 + set * 77)
  local value = best_value(items, capacity)
  print("set " .. set .. " items " .. count .. " capacity " .. capacity .. " best " .. value)
  total = total + value
end
print("total " .. total)
