-- A family tree over eight generations: parents, grandparents, first
-- cousins, distinct ancestors and the nearest common ancestor of two people.

local FIRST = {"Ana", "Ben", "Cleo", "Dan", "Eva", "Finn", "Gita", "Hugo", "Ines", "Jon", "Kira", "Leo"}

local function next_rand(s) return (s * 16807) % 2147483647 end

-- People are numbered from 0; ps[id] holds each one.
local function parents_of(ps, i)
  local p = ps[i]
  if p.father < 0 then return {} end
  return {p.father, p.mother}
end

local function grandparents(ps, i)
  local out = {}
  for _, up in ipairs(parents_of(ps, i)) do
    for _, g in ipairs(parents_of(ps, up)) do out[#out + 1] = g end
  end
  return out
end

local function share_any(xs, ys)
  for _, x in ipairs(xs) do
    for _, y in ipairs(ys) do
      if x == y then return true end
    end
  end
  return false
end

local function siblings(ps, a, b)
  local pa, pb = ps[a], ps[b]
  return pa.father >= 0 and (pa.father == pb.father or pa.mother == pb.mother)
end

local function cousins(ps, a, from, to)
  local ga = grandparents(ps, a)
  local out = {}
  for b = from, to - 1 do
    if b ~= a and not siblings(ps, a, b) then
      if share_any(ga, grandparents(ps, b)) then out[#out + 1] = b end
    end
  end
  return out
end

-- Every ancestor once, nearest first, each as {id, generations up}.
local function ancestors(ps, i)
  local found = {{i, 0}}
  local k = 1
  while k <= #found do
    local cur = found[k]
    for _, up in ipairs(parents_of(ps, cur[1])) do
      local seen = false
      for _, f in ipairs(found) do
        if f[1] == up then seen = true; break end
      end
      if not seen then found[#found + 1] = {up, cur[2] + 1} end
    end
    k = k + 1
  end
  return found
end

-- Fewest steps up from a plus from b to an ancestor they share, or -1.
local function common_distance(ps, a, b)
  local fa, fb = ancestors(ps, a), ancestors(ps, b)
  local best = -1
  for _, x in ipairs(fa) do
    for _, y in ipairs(fb) do
      if y[1] == x[1] then
        local d = x[2] + y[2]
        if best < 0 or d < best then best = d end
        break
      end
    end
  end
  return best
end

local per_gen, gens = 400, 8
local seed = 2024
local ps = {}
local n = 0
for g = 0, gens - 1 do
  for k = 1, per_gen do
    local id = n
    local name = string.format("%s-%d", FIRST[id % #FIRST + 1], id)
    if g == 0 then
      ps[id] = {name = name, gen = 0, father = -1, mother = -1}
    else
      seed = next_rand(seed)
      local father = (g - 1) * per_gen + 2 * (seed % math.floor(per_gen / 2))
      seed = next_rand(seed)
      local mother = (g - 1) * per_gen + 2 * (seed % math.floor(per_gen / 2)) + 1
      ps[id] = {name = name, gen = g, father = father, mother = mother}
    end
    n = n + 1
  end
end
print(string.format("people %d", n))
local last = (gens - 1) * per_gen
for i = last, last + 3 do
  local p = ps[i]
  local gp = {}
  for _, j in ipairs(grandparents(ps, i)) do gp[#gp + 1] = ps[j].name end
  print(p.name .. " of " .. ps[p.father].name .. " and " .. ps[p.mother].name .. ", grandparents " .. table.concat(gp, " "))
end
-- First cousins within the last two generations.
for g = gens - 2, gens - 1 do
  local pairs_n, most, most_n = 0, -1, -1
  for i = g * per_gen, (g + 1) * per_gen - 1 do
    local cs = cousins(ps, i, g * per_gen, (g + 1) * per_gen)
    pairs_n = pairs_n + #cs
    if #cs > most_n then most, most_n = i, #cs end
  end
  print(string.format("generation %d: cousin pairs %d, most cousins %s with %d", g, math.floor(pairs_n / 2), ps[most].name, most_n))
end
-- Distinct ancestors and how close random pairs are related.
local sum = 0
for i = last, last + 59 do sum = sum + #ancestors(ps, i) - 1 end
print(string.format("ancestors of the first 60 of the last generation: %d", sum))
local hist = {}
for d = 0, 15 do hist[d] = 0 end
for q = 1, 600 do
  seed = next_rand(seed)
  local a = last + seed % per_gen
  seed = next_rand(seed)
  local b = last + seed % per_gen
  local d = common_distance(ps, a, b)
  if d >= 0 then hist[d] = hist[d] + 1 end
end
for d = 0, 15 do
  if hist[d] > 0 then print(string.format("distance %d: %d pairs", d, hist[d])) end
end
