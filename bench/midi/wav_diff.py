#!/usr/bin/env python3
"""Compares two PCM WAV files sample by sample.

    python3 bench/midi/wav_diff.py before.wav after.wav

Prints "identical" and exits 0 when the formats and every sample agree;
otherwise prints the first differing frame and channel, how many samples
differ and the largest difference (in steps of the sample format and in
dB below full scale), and exits 1. A render that must stay exact (any
number of workers, block size or change that keeps the arithmetic) is
checked with this; one that may change is listened to instead.
"""
import array
import math
import sys
import wave


def read(path):
    with wave.open(path, "rb") as w:
        fmt = (w.getnchannels(), w.getsampwidth(), w.getframerate())
        raw = w.readframes(w.getnframes())
    width = fmt[1]
    if width == 2:
        data = array.array("h", raw)
    elif width == 4:
        data = array.array("i", raw)
    elif width == 3:
        data = array.array("i", (int.from_bytes(raw[i:i + 3], "little", signed=True)
                                 for i in range(0, len(raw) - 2, 3)))
    else:
        data = array.array("h", ((b - 128) << 8 for b in raw))
    if sys.byteorder != "little" and width in (2, 4):
        data.byteswap()
    return fmt, data


def main():
    if len(sys.argv) != 3:
        print("usage: wav_diff.py A.wav B.wav", file=sys.stderr)
        return 2
    (fa, a), (fb, b) = read(sys.argv[1]), read(sys.argv[2])
    if fa != fb:
        print(f"formats differ: {fa} vs {fb} (channels, bytes per sample, rate)")
        return 1
    channels, width = fa[0], fa[1]
    full = float(1 << (8 * min(width, 3) - 1)) if width != 4 else float(1 << 31)
    differing = 0
    largest = 0
    first = None
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            differing += 1
            largest = max(largest, abs(x - y))
            if first is None:
                first = i
    if differing == 0 and len(a) == len(b):
        print(f"identical: {len(a) // channels} frames")
        return 0
    if len(a) != len(b):
        print(f"lengths differ: {len(a) // channels} vs {len(b) // channels} frames")
    if first is not None:
        db = 20.0 * math.log10(largest / full)
        print(f"first difference at frame {first // channels}, channel {first % channels}; "
              f"{differing} samples differ; largest {largest} steps ({db:.1f} dBFS)")
    return 1


if __name__ == "__main__":
    sys.exit(main())
