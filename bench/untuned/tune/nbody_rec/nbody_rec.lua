-- Five bodies pulled by gravity, each body a table with named fields.
local sqrt, floor = math.sqrt, math.floor
local solar = 4 * 3.141592653589793 * 3.141592653589793
local d = 365.24
local function body(x, y, z, vx, vy, vz, m) return {x = x, y = y, z = z, vx = vx, vy = vy, vz = vz, m = m} end
local bs = {
  body(0, 0, 0, 0, 0, 0, solar),
  body(4.84143144246472090, -1.16032004402742839, -0.103622044471123109,
       0.00166007664274403694 * d, 0.00769901118419740425 * d, -0.0000690460016972063023 * d,
       0.000954791938424326609 * solar),
  body(8.34336671824457987, 4.12479856412430479, -0.403523417114321381,
       -0.00276742510726862411 * d, 0.00499852801234917238 * d, 0.0000230417297573763929 * d,
       0.000285885980666130812 * solar),
  body(12.8943695621391310, -15.1111514016986312, -0.223307578892655734,
       0.00296460137564761618 * d, 0.00237847173959480950 * d, -0.0000296589568540237556 * d,
       0.0000436624404335156298 * solar),
  body(15.3796971148509165, -25.9193146099879641, 0.179258772950371181,
       0.00268067772490389322 * d, 0.00162824170038242295 * d, -0.0000951592254519715870 * d,
       0.0000515138902046611451 * solar),
}
local function energy(bs)
  local e = 0
  for i = 1, #bs do
    local a = bs[i]
    e = e + 0.5 * a.m * (a.vx * a.vx + a.vy * a.vy + a.vz * a.vz)
    for j = i + 1, #bs do
      local b = bs[j]
      local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z
      e = e - a.m * b.m / sqrt(dx * dx + dy * dy + dz * dz)
    end
  end
  return e
end
local function step(bs, dt)
  local n = #bs
  for i = 1, n do
    local a = bs[i]
    for j = i + 1, n do
      local b = bs[j]
      local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z
      local d2 = dx * dx + dy * dy + dz * dz
      local mag = dt / (d2 * sqrt(d2))
      a.vx = a.vx - dx * b.m * mag; a.vy = a.vy - dy * b.m * mag; a.vz = a.vz - dz * b.m * mag
      b.vx = b.vx + dx * a.m * mag; b.vy = b.vy + dy * a.m * mag; b.vz = b.vz + dz * a.m * mag
    end
    a.x = a.x + dt * a.vx; a.y = a.y + dt * a.vy; a.z = a.z + dt * a.vz
  end
end
print("before " .. floor(energy(bs) * 1000000000))
for _ = 1, 100000 do step(bs, 0.01) end
print("after " .. floor(energy(bs) * 1000000000))
