# N-body: the Sun and the four outer planets moved by their gravity in
# small steps; the system's energy before and after (floored), each
# body's state kept in a flat list of numbers.
import math

SIZE = 100000
PI = 3.141592653589793
SOLAR_MASS = 4 * PI * PI
DAYS = 365.24


def bodies():
    d, m = DAYS, SOLAR_MASS
    return [0.0, 0.0, 0.0, 0.0, 0.0, 0.0, m,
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
            0.0000515138902046611451 * m]


def offset_momentum(b, n):
    px = py = pz = 0.0
    for i in range(n):
        o = i * 7
        px = px + b[o + 3] * b[o + 6]
        py = py + b[o + 4] * b[o + 6]
        pz = pz + b[o + 5] * b[o + 6]
    b[3] = -px / SOLAR_MASS
    b[4] = -py / SOLAR_MASS
    b[5] = -pz / SOLAR_MASS


def energy(b, n):
    e = 0.0
    for i in range(n):
        o = i * 7
        e = e + 0.5 * b[o + 6] * (b[o + 3] * b[o + 3] + b[o + 4] * b[o + 4] + b[o + 5] * b[o + 5])
        for j in range(i + 1, n):
            q = j * 7
            dx = b[o] - b[q]
            dy = b[o + 1] - b[q + 1]
            dz = b[o + 2] - b[q + 2]
            e = e - b[o + 6] * b[q + 6] / math.sqrt(dx * dx + dy * dy + dz * dz)
    return e


def advance(b, n, dt):
    for i in range(n):
        o = i * 7
        for j in range(i + 1, n):
            q = j * 7
            dx = b[o] - b[q]
            dy = b[o + 1] - b[q + 1]
            dz = b[o + 2] - b[q + 2]
            d2 = dx * dx + dy * dy + dz * dz
            mag = dt / (d2 * math.sqrt(d2))
            mi = b[o + 6] * mag
            mj = b[q + 6] * mag
            b[o + 3] = b[o + 3] - dx * mj
            b[o + 4] = b[o + 4] - dy * mj
            b[o + 5] = b[o + 5] - dz * mj
            b[q + 3] = b[q + 3] + dx * mi
            b[q + 4] = b[q + 4] + dy * mi
            b[q + 5] = b[q + 5] + dz * mi
    for i in range(n):
        o = i * 7
        b[o] = b[o] + dt * b[o + 3]
        b[o + 1] = b[o + 1] + dt * b[o + 4]
        b[o + 2] = b[o + 2] + dt * b[o + 5]


b = bodies()
offset_momentum(b, 5)
print("energy before " + str(math.floor(energy(b, 5) * 1000000000)))
for _ in range(SIZE):
    advance(b, 5, 0.01)
print("energy after " + str(math.floor(energy(b, 5) * 1000000000)))
