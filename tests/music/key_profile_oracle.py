#!/usr/bin/env python3
"""An independent transcription of the key correlation (standard library
only): the probe-tone profiles rotated to the 24 keys, Pearson correlation,
the winner's relative key left out of the margin. It must reproduce the
figures of the reference triads, and the generated profile table of the
library must hold the same values."""
import math
import re
import sys
from pathlib import Path

MAJOR = [6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88]
MINOR = [6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17]


def corr(a, b):
    ma, mb = sum(a) / 12, sum(b) / 12
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    if va <= 1e-12 or vb <= 1e-12:
        return 0.0
    return sum((x - ma) * (y - mb) for x, y in zip(a, b)) / math.sqrt(va * vb)


def estimate(profile):
    scores = []
    for ref in (MAJOR, MINOR):
        for t in range(12):
            rot = [ref[(i - t) % 12] for i in range(12)]
            scores.append(corr(profile, rot))
    best = 0
    for k in range(1, 24):
        if scores[k] > scores[best]:
            best = k
    rel = 12 + (best + 9) % 12 if best < 12 else (best - 12 + 3) % 12
    runner = max([-1.0] + [s for k, s in enumerate(scores) if k not in (best, rel)])
    return best, scores[best], scores[best] - runner


def main():
    failures = []
    for pcs, want_key, want in (([0, 4, 7], 0, "score 0.8338, margin 0.0735"),
                                ([0, 3, 7], 12, "score 0.8886, margin 0.3671")):
        profile = [1.0 if i in pcs else 0.0 for i in range(12)]
        key, score, margin = estimate(profile)
        got = "score %.4f, margin %.4f" % (score, margin)
        if key != want_key or got != want:
            failures.append("%s: key %d, %s (want key %d, %s)" % (pcs, key, got, want_key, want))
    inc = Path(__file__).resolve().parents[2] / "src/music/key_profiles.inc"
    rows = [[float(v) for v in re.findall(r"-?\d+\.\d+", line)]
            for line in inc.read_text().splitlines() if line.startswith("{")]
    if rows != [MAJOR, MINOR]:
        failures.append("key_profiles.inc differs from the reference profiles: %s" % rows)
    if failures:
        print("\n".join(failures))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
