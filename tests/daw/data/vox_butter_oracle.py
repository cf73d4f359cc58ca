"""Compares cascades of biquad sections with scipy's Butterworth designs.

Standard input, one cascade per block:
    order btype freq rate
    b0 b1 b2 a1 a2      (one line per section)
    (blank line)
Prints, per cascade, the largest magnitude difference in dB over the
frequencies where scipy's response is above -80 dB.
"""
import sys

import numpy as np
from scipy import signal


def main():
    blocks = sys.stdin.read().strip().split("\n\n")
    for block in blocks:
        lines = block.strip().split("\n")
        order, btype, freq, rate = lines[0].split()
        order, freq, rate = int(order), float(freq), float(rate)
        ours = []
        for ln in lines[1:]:
            b0, b1, b2, a1, a2 = (float(x) for x in ln.split())
            ours.append([b0, b1, b2, 1.0, a1, a2])
        ref = signal.butter(order, freq, btype=btype, fs=rate, output="sos")
        w, h_ref = signal.sosfreqz(ref, worN=2048, fs=rate)
        _, h_ours = signal.sosfreqz(np.array(ours), worN=2048, fs=rate)
        ref_db = 20 * np.log10(np.maximum(np.abs(h_ref), 1e-12))
        ours_db = 20 * np.log10(np.maximum(np.abs(h_ours), 1e-12))
        keep = ref_db > -80
        print("%.6f" % np.max(np.abs(ref_db[keep] - ours_db[keep])))


if __name__ == "__main__":
    main()
