-- Counters in a list of lists, bumped with list_set as random cells come.
local grid = {}
for r = 1, 16 do
  local row = {}
  for c = 1, 16 do row[c] = 0 end
  grid[r] = row
end
local seed = 5
local n = 1000000
for _ = 1, n do
  seed = (seed * 1103 + 12345) % 65536
  local r = math.floor(seed / 16) % 16
  local c = math.floor(seed / 256) % 16
  local row = grid[r + 1]
  row[c + 1] = row[c + 1] + 1
end
local most, least = 0, n
for r = 1, 16 do
  for c = 1, 16 do
    local v = grid[r][c]
    if v > most then most = v end
    if v < least then least = v end
  end
end
print(most .. " " .. least)
