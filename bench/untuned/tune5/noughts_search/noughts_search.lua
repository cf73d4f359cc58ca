-- Noughts and crosses searched to the end from every pair of opening
-- moves; full minimax, and the positions reachable counted.
local function fmt(x) return string.format("%d", x) end

local function winner(b)
  if b[0] ~= 0 and ((b[0] == b[1] and b[1] == b[2]) or (b[0] == b[3] and b[3] == b[6]) or (b[0] == b[4] and b[4] == b[8])) then
    return b[0]
  end
  if b[4] ~= 0 and ((b[3] == b[4] and b[4] == b[5]) or (b[1] == b[4] and b[4] == b[7]) or (b[2] == b[4] and b[4] == b[6])) then
    return b[4]
  end
  if b[8] ~= 0 and ((b[6] == b[7] and b[7] == b[8]) or (b[2] == b[5] and b[5] == b[8])) then
    return b[8]
  end
  return 0
end

local function value(b, side, empty, top)
  local w = winner(b)
  if w == 1 then return top + empty end
  if w == 2 then return 0 - top - empty end
  if empty == 0 then return 0 end
  local best = (side == 1) and -100 or 100
  for i = 0, 8 do
    if b[i] == 0 then
      b[i] = side
      local v = value(b, 3 - side, empty - 1, top)
      b[i] = 0
      if side == 1 and v > best then best = v end
      if side == 2 and v < best then best = v end
    end
  end
  return best
end

local function positions(b, side)
  if winner(b) ~= 0 then return 1 end
  local n = 1
  for i = 0, 8 do
    if b[i] == 0 then
      b[i] = side
      n = n + positions(b, 3 - side)
      b[i] = 0
    end
  end
  return n
end

local total_seen, wins, losses, draws = 0, 0, 0, 0
for round = 0, 9 do
  local top = 10 + round * 5
  for x = 0, 8 do
    local line = "x at " .. fmt(x) .. ":"
    for o = 0, 8 do
      if o ~= x then
        local b = {}
        for i = 0, 8 do b[i] = 0 end
        b[x] = 1
        b[o] = 2
        local best, reply = -100, -1
        for i = 0, 8 do
          if b[i] == 0 then
            b[i] = 1
            local v = value(b, 2, 6, top)
            b[i] = 0
            if v > best then best, reply = v, i end
          end
        end
        if best > 0 then wins = wins + 1 end
        if best < 0 then losses = losses + 1 end
        if best == 0 then draws = draws + 1 end
        if round == 0 then total_seen = total_seen + positions(b, 1) end
        line = line .. " " .. fmt(best) .. "@" .. fmt(reply)
      end
    end
    if round % 3 == 0 then print(line) end
  end
end
print("openings won " .. fmt(wins) .. " lost " .. fmt(losses) .. " drawn " .. fmt(draws) .. ", positions " .. fmt(total_seen))
