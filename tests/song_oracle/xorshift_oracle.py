"""An independent transcription of the song planner's seeded draws: the
xorshift64* step with its published constants, the opening draw, the
harmonic family pick of a storm arc and the song-cycle motif. Runs the
probe with a set of seeds and compares line by line."""
import subprocess
import sys

M64 = (1 << 64) - 1
STAR = 0x2545F4914F6CDD1D
MASK = 0xD1B54A32D192ED03
GOLDEN = 0x9E3779B97F4A7C15


def step(s):
    s ^= s >> 12
    s = (s ^ (s << 25)) & M64
    s ^= s >> 27
    return s


def opening_draw(seed):
    s = (((seed * 0x1BD5D266921D4BE5 + 0x6DAA2181541306B3) & M64) & ~1) ^ MASK
    s = step(s)
    return ((s * STAR) & M64) % 1000000 / 1000000.0


def storm_family(seed):
    h = (((seed * 0x7FBD48E7666174C5) & M64) | 1)
    h = ((h + 0xCF66AE543FA75A36) & M64) ^ MASK
    h = (step(h) * STAR) & M64
    return ["andalusian", "modal", "borrowed"][h % 3]


class Rng:
    def __init__(self, seed):
        self.s = ((((seed ^ 0xC1C1E) * GOLDEN) & M64) & ~1) ^ MASK

    def next(self):
        self.s = step(self.s)
        return (self.s * STAR) & M64

    def uniform(self):
        return (self.next() >> 11) * 2.0 ** -53


RHYTHMS = [[1, 0.5, 0.5, 1, 1, 2, 2], [1.5, 0.5, 1, 1, 2, 2], [0.5, 0.5, 1, 2, 1, 1, 2],
           [1, 1, 1.5, 0.5, 2, 2], [2, 1, 1, 1, 1, 2]]


def motif(rng):
    rhythm = RHYTHMS[rng.next() % 5]
    n = len(rhythm)
    degree = 4 if rng.uniform() >= 0.5 else 0
    p = rng.next() % (n - 2)
    out, t = [], 0.0
    for i in range(n):
        if 0 < i < n - 1:
            move = [3, 4, -3][rng.next() % 3] if i == p + 1 else [1, -1, 1, 2, -2, -1][rng.next() % 6]
            degree = max(-3, min(9, degree + move))
        elif i == n - 1:
            degree = min([0, 2, 4, 7], key=lambda d: (abs(d - degree), d))
        out.append((t, rhythm[i], degree))
        t += rhythm[i]
    return out


def num(x):
    return str(int(x)) if float(x).is_integer() else repr(float(x))


def motif_text(notes, minor, tonic):
    scale = [0, 2, 3, 5, 7, 8, 10] if minor else [0, 2, 4, 5, 7, 9, 11]
    base = tonic + 48 + (12 if tonic < 7 else 0)
    items = []
    for start, length, d in notes:
        key = max(36, min(96, base + 12 * (d // 7) + scale[d % 7]))
        vel = 0.82 if abs(start / 4 - round(start / 4)) * 4 < 1e-6 else 0.72
        items.append(f"{num(start)},{num(length)},{key},{num(vel)}")
    return "notes:" + ";".join(items)


def expected(seed):
    rng = Rng(seed)
    probe = Rng(seed)
    outputs = ",".join(str(probe.next()) for _ in range(3))
    m = motif(rng)
    return f"{seed} {opening_draw(seed):.6f} {storm_family(seed)} {outputs} {motif_text(m, False, 9)} {motif_text(m, True, 2)}"


def main():
    seeds = [0, 1, 2, 3, 7, 42, 1000, 123456789, 2**63, M64]
    got = subprocess.run([sys.argv[1]] + [str(s) for s in seeds], capture_output=True, text=True, check=True)
    lines = got.stdout.strip().split("\n")
    bad = 0
    for seed, line in zip(seeds, lines):
        want = expected(seed)
        if line != want:
            print(f"seed {seed}:\n  probe  {line}\n  oracle {want}")
            bad += 1
    if len(lines) != len(seeds):
        print("probe printed", len(lines), "lines for", len(seeds), "seeds")
        bad += 1
    sys.exit(1 if bad else 0)


main()
