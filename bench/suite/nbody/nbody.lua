-- N-body: the Sun and the four outer planets moved by their gravity in
-- small steps; the system's energy before and after (floored), each
-- body's state kept in a flat list of numbers.
local size = 100000
local PI = 3.141592653589793
local SOLAR_MASS = 4 * PI * PI
local DAYS = 365.24

local function bodies()
  local d, m = DAYS, SOLAR_MASS
  return {0, 0, 0, 0, 0, 0, m,
    4.84143144246472090, -1.16032004402742839, -0.103622044471123109,
    0.00166007664274403694 * d, 0.00769901118419740425 * d, -0.0000690460016972063023 * d,
    0.000954791938424326609 * m,
    8.34336671824457987, 4.12479856412430479, -0.403523417114321381,
    -0.00276742510726862411 * d, 0.00499852801234917238 * d, 0.0000230417297573763929 * d,
    0.000285885980666130812 * m,
    12.8943695621391310, -15.1111514016986312, -0.223307578892655734,
    0.00296460137564761618 * d, 0.00237847173959480950 * d, -0.0000296589568540237556 * d,
    0.0000436624404335156298 * m,
    15.3796971148509165, -25.9193146099879641, 0.179258772950371181,
    0.00268067772490389322 * d, 0.00162824170038242295 * d, -0.0000951592254519715870 * d,
    0.0000515138902046611451 * m}
end

local function offset_momentum(b, n)
  local px, py, pz = 0, 0, 0
  for i = 0, n - 1 do
    local o = i * 7 + 1
    px = px + b[o + 3] * b[o + 6]
    py = py + b[o + 4] * b[o + 6]
    pz = pz + b[o + 5] * b[o + 6]
  end
  b[4] = -px / SOLAR_MASS
  b[5] = -py / SOLAR_MASS
  b[6] = -pz / SOLAR_MASS
end

local function energy(b, n)
  local e = 0
  for i = 0, n - 1 do
    local o = i * 7 + 1
    e = e + 0.5 * b[o + 6] * (b[o + 3] * b[o + 3] + b[o + 4] * b[o + 4] + b[o + 5] * b[o + 5])
    for j = i + 1, n - 1 do
      local q = j * 7 + 1
      local dx = b[o] - b[q]
      local dy = b[o + 1] - b[q + 1]
      local dz = b[o + 2] - b[q + 2]
      e = e - b[o + 6] * b[q + 6] / math.sqrt(dx * dx + dy * dy + dz * dz)
    end
  end
  return e
end

local function advance(b, n, dt)
  for i = 0, n - 1 do
    local o = i * 7 + 1
    for j = i + 1, n - 1 do
      local q = j * 7 + 1
      local dx = b[o] - b[q]
      local dy = b[o + 1] - b[q + 1]
      local dz = b[o + 2] - b[q + 2]
      local d2 = dx * dx + dy * dy + dz * dz
      local mag = dt / (d2 * math.sqrt(d2))
      local mi = b[o + 6] * mag
      local mj = b[q + 6] * mag
      b[o + 3] = b[o + 3] - dx * mj
      b[o + 4] = b[o + 4] - dy * mj
      b[o + 5] = b[o + 5] - dz * mj
      b[q + 3] = b[q + 3] + dx * mi
      b[q + 4] = b[q + 4] + dy * mi
      b[q + 5] = b[q + 5] + dz * mi
    end
  end
  for i = 0, n - 1 do
    local o = i * 7 + 1
    b[o] = b[o] + dt * b[o + 3]
    b[o + 1] = b[o + 1] + dt * b[o + 4]
    b[o + 2] = b[o + 2] + dt * b[o + 5]
  end
end

local b = bodies()
offset_momentum(b, 5)
print("energy before " .. math.floor(energy(b, 5) * 1000000000))
for _ = 1, size do advance(b, 5, 0.01) end
print("energy after " .. math.floor(energy(b, 5) * 1000000000))
