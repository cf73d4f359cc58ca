-- Orders grouped two ways: records of a region with the list of their
-- order numbers, and {tag, list} pairs; each group's list summed.
local function nxt(s) return (s * 16807) % 2147483647 end

local function find_group(groups, region)
  for i = 1, #groups do
    if groups[i].region == region then return i end
  end
  return -1
end

local function sum_ids(ids)
  local s = 0
  for i = 1, #ids do s = s + ids[i] % 97 end
  return s
end

local seed = 2024
for round = 0, 7 do
  local groups, tags = {}, {}
  for n = 0, 149999 do
    seed = nxt(seed)
    local region = seed % 45
    seed = nxt(seed)
    local amount = 1 + seed % 500
    local gi = find_group(groups, region)
    if gi < 0 then
      groups[#groups + 1] = {region = region, total = amount, count = 1, ids = {n}}
    else
      local g = groups[gi]
      g.total = g.total + amount
      g.count = g.count + 1
      g.ids[#g.ids + 1] = n
    end
    local tag = "t" .. (amount % 30)
    local ti = -1
    for j = 1, #tags do
      if tags[j][1] == tag then ti = j end
    end
    if ti < 0 then
      tags[#tags + 1] = {tag, {amount}}
    else
      local l = tags[ti][2]
      l[#l + 1] = amount
    end
  end
  local best, check = 1, 0
  for k = 1, #groups do
    local g = groups[k]
    check = check + sum_ids(g.ids)
    if g.total > groups[best].total then best = k end
  end
  local longest = 1
  for k = 1, #tags do
    check = check + sum_ids(tags[k][2])
    if #tags[k][2] > #tags[longest][2] then longest = k end
  end
  print(string.format("round %d groups %d busiest %d total %d orders %d tag %s %d check %d", round, #groups,
    groups[best].region, groups[best].total, groups[best].count, tags[longest][1], #tags[longest][2], check))
end
