-- Bounce: balls with random places and speeds moved in a box, each a
-- record made anew at every step, counting how often they hit a wall.
local size = 100

local function next_seed(seed) return (seed * 1309 + 13849) % 65536 end

local function step(b)
  local x, y = b.x + b.vx, b.y + b.vy
  local vx, vy, hits = b.vx, b.vy, b.hits
  if x > 500 then x = 500; vx = 0 - math.abs(vx); hits = hits + 1 end
  if x < 0 then x = 0; vx = math.abs(vx); hits = hits + 1 end
  if y > 500 then y = 500; vy = 0 - math.abs(vy); hits = hits + 1 end
  if y < 0 then y = 0; vy = math.abs(vy); hits = hits + 1 end
  return {x = x, y = y, vx = vx, vy = vy, hits = hits}
end

local function play(seed)
  local balls = {}
  local s = seed
  for i = 1, 100 do
    s = next_seed(s); local x = s % 500
    s = next_seed(s); local y = s % 500
    s = next_seed(s); local vx = s % 300 - 150
    s = next_seed(s); local vy = s % 300 - 150
    balls[i] = {x = x, y = y, vx = vx, vy = vy, hits = 0}
  end
  for _ = 1, 50 do
    for i = 1, 100 do balls[i] = step(balls[i]) end
  end
  local hits = 0
  for i = 1, 100 do hits = hits + balls[i].hits end
  return hits
end

local total = 0
for r = 0, size - 1 do total = total + play(r) end
print("bounces " .. total)
