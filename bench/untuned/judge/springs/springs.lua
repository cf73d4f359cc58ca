-- A chain of particles joined by springs, moved by semi-implicit Euler steps.
local sqrt, floor = math.sqrt, math.floor
local count = 40
local ps = {}
for i = 0, count - 1 do ps[i + 1] = {x = i * 0.5, y = 0, vx = 0, vy = 0} end
local rest, stiff, damp, dt = 0.5, 80, 0.98, 0.002
for _ = 1, 16000 do
  local next = {ps[1]}
  for i = 2, count do
    local p, q = ps[i], ps[i - 1]
    local dx, dy = p.x - q.x, p.y - q.y
    local d = sqrt(dx * dx + dy * dy)
    local f = stiff * (d - rest) / d
    local ax, ay = 0 - f * dx, 0 - f * dy - 9.81
    if i < count then
      local r = ps[i + 1]
      local ex, ey = r.x - p.x, r.y - p.y
      local e = sqrt(ex * ex + ey * ey)
      local g = stiff * (e - rest) / e
      ax = ax + g * ex
      ay = ay + g * ey
    end
    local vx = (p.vx + ax * dt) * damp
    local vy = (p.vy + ay * dt) * damp
    next[i] = {x = p.x + vx * dt, y = p.y + vy * dt, vx = vx, vy = vy}
  end
  ps = next
end
local tail = ps[count]
print("tail at " .. floor(tail.x * 1000) .. " " .. floor(tail.y * 1000))
local energy = 0
for i = 1, count do energy = energy + ps[i].vx * ps[i].vx + ps[i].vy * ps[i].vy end
print("motion " .. floor(energy * 1000000))
