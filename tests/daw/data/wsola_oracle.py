#!/usr/bin/env python3
"""An independent transcription of the time stretch (waveform-similarity
overlap-add) with numpy, used by the tests as a second opinion.

    python3 wsola_oracle.py IN.f32 FACTOR OUT.f32

IN and OUT hold interleaved stereo 32-bit floats (native byte order).
"""
import sys

import numpy as np

GRAIN, HOP, RADIUS = 2048, 512, 384


def stretch(x, factor):
    if x.size < 8192 or abs(factor - 1.0) < 0.0001:
        return x.copy()
    frames = x.size // 2
    st = x[: frames * 2].reshape(frames, 2)
    out_frames = int(np.floor(frames * factor))
    acc = np.zeros((out_frames + GRAIN, 2), np.float32)
    weight = np.zeros(out_frames + GRAIN, np.float32)
    j = np.arange(GRAIN, dtype=np.float32)
    w = (np.float32(0.5) - np.float32(0.5) * np.cos(np.float32(2 * np.pi) * j / np.float32(GRAIN))).astype(np.float32)
    m = ((x[0: (x.size // 8) * 8: 8] + x[1: (x.size // 8) * 8: 8]) * np.float32(0.5)).astype(np.float32)
    last = frames - GRAIN
    in_hop = HOP / factor
    prev = 0
    u = 0
    while HOP * u < out_frames:
        o = HOP * u
        g = int(np.floor(u * in_hop))
        p = min(last, g)
        if u > 0:
            r = min(last, prev + HOP)
            lo, hi = max(0, g - RADIUS), min(last, g + RADIUS)
            if lo <= hi:
                cands = np.arange(lo, hi + 1, 4)
                ref = np.zeros(256, np.float64)
                idx = r // 4 + np.arange(0, 512, 2)
                ok = idx < m.size
                ref[ok] = m[idx[ok]]
                scores = []
                for c in cands:
                    ci = c // 4 + np.arange(0, 512, 2)
                    v = np.where(ci < m.size, m[np.minimum(ci, m.size - 1)], 0.0)
                    scores.append(float(np.dot(v.astype(np.float64), ref)))
                p = int(cands[int(np.argmax(scores))])
        prev = p
        acc[o: o + GRAIN] += st[p: p + GRAIN] * w[:, None]
        weight[o: o + GRAIN] += w
        u += 1
    gain = np.where(weight[:out_frames] > np.float32(0.001), np.float32(1) / np.maximum(weight[:out_frames], 1e-30), 0)
    return (acc[:out_frames] * gain[:, None].astype(np.float32)).astype(np.float32).reshape(-1)


def main():
    x = np.fromfile(sys.argv[1], dtype=np.float32)
    stretch(x, float(sys.argv[2])).astype(np.float32).tofile(sys.argv[3])


if __name__ == "__main__":
    main()
