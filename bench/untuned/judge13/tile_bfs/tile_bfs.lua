-- The sliding eight-tile puzzle: a breadth-first search from the solved
-- board over every board it can reach, each board a text of nine digits
-- with 0 for the hole. The distances go into a table keyed by board,
-- then scrambled boards are looked up.

local goal = "123456780"

local function next_rand(s) return (s * 48271) % 2147483647 end

-- The board with the tiles at positions p and q swapped (p < q, from 0).
local function swap_at(s, p, q)
  return s:sub(1, p) .. s:sub(q + 1, q + 1) .. s:sub(p + 2, q) .. s:sub(p + 1, p + 1) .. s:sub(q + 2)
end

local function neighbours(s)
  local p = s:find("0", 1, true) - 1
  local out = {}
  if p >= 3 then out[#out + 1] = swap_at(s, p - 3, p) end
  if p < 6 then out[#out + 1] = swap_at(s, p, p + 3) end
  if p % 3 > 0 then out[#out + 1] = swap_at(s, p - 1, p) end
  if p % 3 < 2 then out[#out + 1] = swap_at(s, p, p + 1) end
  return out
end

-- Every board reachable from the given one, with its distance.
local function search(from)
  local dist_of = { [from] = 0 }
  local queue = { from }
  local dists = { 0 }
  local head = 1
  local counts = { [0] = 1 }
  local maxd = 0
  while head <= #queue do
    local s = queue[head]
    local d = dists[head] + 1
    local next = neighbours(s)
    for k = 1, #next do
      local n = next[k]
      if dist_of[n] == nil then
        dist_of[n] = d
        queue[#queue + 1] = n
        dists[#dists + 1] = d
        if d > maxd then maxd = d; counts[d] = 0 end
        counts[d] = counts[d] + 1
      end
    end
    head = head + 1
  end
  print(string.format("from %s: boards reached: %d", from, #queue))
  for d = 0, maxd do
    print(string.format("distance %d: %d", d, counts[d]))
  end
  print(string.format("farthest: %s %d", queue[#queue], dists[#dists]))
  return dist_of
end

local other = search("012345678")
print(string.format("goal is %d moves from 012345678", other[goal]))
local dist_of = search(goal)

-- Scramble the solved board with random moves and look each up.
local seed = 4242
local total = 0
for round = 0, 399 do
  local s = goal
  for m = 1, 40 + round % 30 do
    local next = neighbours(s)
    seed = next_rand(seed)
    s = next[seed % #next + 1]
  end
  local dist = dist_of[s]
  if round < 5 then print(string.format("scrambled %s is %d moves away", s, dist)) end
  total = total + dist
end
print(string.format("total distance of 400 scrambles: %d", total))
