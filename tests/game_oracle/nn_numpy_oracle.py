#!/usr/bin/python3
"""Recomputes a saved network's forward pass with numpy from its TNN1 file
and compares it with what the network itself answered.

    nn_numpy_oracle.py <nn_probe executable>
"""
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np


def read_tnn1(data):
    assert data[:4] == b"TNN1", "magic"
    input_size, count = struct.unpack_from("<II", data, 4)
    pos, layers = 12, []
    for _ in range(count):
        n_in, n_out = struct.unpack_from("<II", data, pos)
        code = data[pos + 8]
        pos += 9
        w = np.frombuffer(data, "<f4", n_in * n_out, pos).reshape(n_out, n_in)
        pos += 4 * n_in * n_out
        b = np.frombuffer(data, "<f4", n_out, pos)
        pos += 4 * n_out
        layers.append((w, b, code))
    return input_size, layers


def forward(input_size, layers, x):
    v = np.zeros(input_size, np.float32)
    v[: min(len(x), input_size)] = x[:input_size]
    for w, b, code in layers:
        s = (w.astype(np.float64) @ v.astype(np.float64) + b).astype(np.float32)
        if code == 1:
            s = np.maximum(s, 0)
        elif code == 2:
            s = np.tanh(s)
        elif code == 3:
            s = 1 / (np.exp(-s) + 1)
        v = s.astype(np.float32)
    return v


def main():
    with tempfile.TemporaryDirectory() as tmp:
        path = Path(tmp) / "probe.tnn"
        run = subprocess.run([sys.argv[1], str(path)], capture_output=True, text=True, check=True, timeout=60)
        got = np.array([float(t) for t in run.stdout.split()], np.float32)
        input_size, layers = read_tnn1(path.read_bytes())
    want = forward(input_size, layers, np.array([0.25, 0.75, -0.5], np.float32))
    print("network:", got, "numpy:", want)
    if got.shape != want.shape or not np.allclose(got, want, rtol=1e-5, atol=1e-6):
        print("the saved network does not compute what the running one answered")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
