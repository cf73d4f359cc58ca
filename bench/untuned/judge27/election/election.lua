-- Ranked ballots counted three ways: instant runoff, Borda points and
-- head-to-head (Condorcet, with Copeland scores).

local seed = 20270103
local function rnd(n)
  seed = (seed * 16807) % 2147483647
  return seed % n
end

local NAMES = {"Ada", "Basil", "Cleo", "Dmitri", "Esme", "Farid", "Greta", "Hugo"}
local C = #NAMES

-- Each voter sits somewhere on a line of 0..99 and ranks the candidates
-- by distance, with some noise.
local function make_ballots(v, spots)
  local ballots = {}
  for b = 1, v do
    local pos = rnd(100)
    local score = {}
    for c = 1, C do
      score[c] = math.abs(spots[c] - pos) * 10 + rnd(300)
    end
    local order = {}
    for c = 1, C do
      local rank = 1
      for d = 1, C do
        if score[d] < score[c] or (score[d] == score[c] and d < c) then rank = rank + 1 end
      end
      order[rank] = c
    end
    ballots[b] = order
  end
  return ballots
end

local function first_counts(ballots)
  local counts = {}
  for c = 1, C do counts[c] = 0 end
  for _, bal in ipairs(ballots) do counts[bal[1]] = counts[bal[1]] + 1 end
  return counts
end

local function irv(ballots)
  local out = {}
  for c = 1, C do out[c] = false end
  local order = {}
  local rounds = 0
  local winner = nil
  local total = #ballots
  while not winner do
    local counts = {}
    for c = 1, C do counts[c] = 0 end
    for _, bal in ipairs(ballots) do
      local k = 1
      while out[bal[k]] do k = k + 1 end
      counts[bal[k]] = counts[bal[k]] + 1
    end
    rounds = rounds + 1
    local best, worst = nil, nil
    for c = 1, C do
      if not out[c] then
        if best == nil or counts[c] > counts[best] then best = c end
        if worst == nil or counts[c] <= counts[worst] then worst = c end
      end
    end
    if counts[best] * 2 > total then
      winner = best
    else
      out[worst] = true
      order[#order + 1] = NAMES[worst]
    end
  end
  return winner, rounds, table.concat(order, ",")
end

local function borda(ballots)
  local points = {}
  for c = 1, C do points[c] = 0 end
  for _, bal in ipairs(ballots) do
    for k = 1, C do
      points[bal[k]] = points[bal[k]] + (C - k)
    end
  end
  local best = 1
  for c = 2, C do if points[c] > points[best] then best = c end end
  return best, points[best]
end

local function head_to_head(ballots)
  local wins = {}
  for i = 1, C * C do wins[i] = 0 end
  local place = {}
  for _, bal in ipairs(ballots) do
    for k = 1, C do place[bal[k]] = k end
    for i = 1, C do
      for j = i + 1, C do
        if place[i] < place[j] then
          wins[(i - 1) * C + j] = wins[(i - 1) * C + j] + 1
        else
          wins[(j - 1) * C + i] = wins[(j - 1) * C + i] + 1
        end
      end
    end
  end
  local condorcet = nil
  local copeland = {}
  for i = 1, C do
    local beats = 0
    for j = 1, C do
      if i ~= j and wins[(i - 1) * C + j] > wins[(j - 1) * C + i] then beats = beats + 1 end
    end
    copeland[i] = beats
    if beats == C - 1 then condorcet = i end
  end
  local line = {}
  for i = 1, C do line[i] = NAMES[i] .. "=" .. copeland[i] end
  local closest = -1
  local pair = ""
  for i = 1, C do
    for j = i + 1, C do
      local margin = math.abs(wins[(i - 1) * C + j] - wins[(j - 1) * C + i])
      if closest < 0 or margin < closest then
        closest = margin
        pair = NAMES[i] .. "/" .. NAMES[j]
      end
    end
  end
  return condorcet, table.concat(line, " "), pair, closest
end

local total_rounds = 0
local agree = 0
for e = 1, 12 do
  local spots = {}
  for c = 1, C do spots[c] = rnd(100) end
  local voters = 24000 + rnd(24000)
  local ballots = make_ballots(voters, spots)
  local firsts = first_counts(ballots)
  local parts = {}
  for c = 1, C do parts[c] = NAMES[c] .. ":" .. firsts[c] end
  print(string.format("election %d, %d ballots; first choices %s", e, voters, table.concat(parts, " ")))
  local w, rounds, order = irv(ballots)
  total_rounds = total_rounds + rounds
  print(string.format("  runoff: %s after %d rounds, out in order %s", NAMES[w], rounds, order))
  local bw, bp = borda(ballots)
  print(string.format("  borda: %s with %d points", NAMES[bw], bp))
  local cw, cope, pair, margin = head_to_head(ballots)
  local cname = "none"
  if cw then cname = NAMES[cw] end
  print(string.format("  head to head: winner %s; copeland %s; closest %s by %d", cname, cope, pair, margin))
  if cw and cw == w and cw == bw then agree = agree + 1 end
end
print(string.format("runoff rounds %d; all three methods agreed in %d of 12", total_rounds, agree))
