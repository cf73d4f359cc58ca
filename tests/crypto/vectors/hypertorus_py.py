#!/usr/bin/env python3
"""Independent computation of the hypertorus proof of work, for checking the
digests frozen in tests/crypto/hypertorus_test.cpp.

    python3 tests/crypto/vectors/hypertorus_py.py [input-hex ...]

Python's hashlib gives SHAKE256; b3sum (--keyed --length) gives the keyed
BLAKE3 output stream. Prints the digest and the walk state after steps
100,000 and 200,000 for each input.
"""
import hashlib
import struct
import subprocess
import sys
import tempfile

SEED_LABEL, FILL_LABEL, FINAL_LABEL = b"QV1/pow/seed", b"QV1/pow/fill", b"QV1/pow/final"
ROWS = [
    [0x428a2f98d728ae23, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbd],
    [0x3956c25bf348b539, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8119],
    [0xd807aa98a3030243, 0x12835b0145706fbf, 0x243185be4ee4b28d, 0x550c7dc3d5ffb4e3],
    [0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692695],
]
MIX = 0x9E3779B1
WORDS, STEPS = 1 << 21, 262144
M32, M64 = (1 << 32) - 1, (1 << 64) - 1


def kdf(label, parts, n):
    h = hashlib.shake_256()
    h.update(struct.pack("<I", len(label)) + label)
    for p in parts:
        h.update(struct.pack("<I", len(p)) + p)
    return h.digest(n)


def rotl64(x, r):
    return ((x << r) | (x >> (64 - r))) & M64


def rotl32(x, r):
    r &= 31
    return ((x << r) | (x >> (32 - r))) & M32 if r else x


def pow_hash(data):
    seed = kdf(SEED_LABEL, [data], 64)
    with tempfile.NamedTemporaryFile() as f:
        f.write(FILL_LABEL)
        f.flush()
        out = subprocess.run(["b3sum", "--keyed", "--raw", "--length", str(WORDS * 8), f.name],
                             input=seed[:32], capture_output=True, check=True).stdout
    T = list(struct.unpack("<%dQ" % WORDS, out))
    for i in range(1, WORDS):
        x = T[i]
        j = (x * i) >> 64
        T[i] = ((x ^ rotl64(T[i - 1], 23)) + T[j]) & M64
    d, c, b, h = struct.unpack("<4I", seed[32:48])
    e = 0
    trace = []
    for i in range(STEPS):
        row = ROWS[h >> 30]
        m = (d * row[0] + c * row[1] + b * row[2] + h * row[3]) & M64
        idx = ((m >> 29) ^ m) & (WORDS - 1)
        x = T[idx]
        lo = (x & M32) | 1
        t = (d + lo) & M32
        carry1 = 1 if t < d else 0
        u = rotl32(x >> 32, t & 31)
        if carry1:
            u ^= M32
        c ^= u
        g = (b + (c ^ rotl32(t, 13))) & M32
        carry2 = 1 if g < b else 0
        hh = h ^ M32 if carry2 else h
        h = ((hh * MIX) & M32) ^ g
        T[idx] = rotl64(x, 17) ^ i ^ ((t << 32) | h)
        e ^= 2 * carry2 + carry1
        d, b = t, g
        if (i + 1) % 100000 == 0:
            trace.append((d, c, b, h, e))
    digest = kdf(FINAL_LABEL, [data, struct.pack("<4I", d, c, b, h), struct.pack("<I", e),
                               struct.pack("<Q", T[d & (WORDS - 1)]), struct.pack("<Q", T[b & (WORDS - 1)])], 32)
    return digest.hex(), trace


for arg in sys.argv[1:] or [""]:
    digest, trace = pow_hash(bytes.fromhex(arg))
    print(repr(arg), digest, trace)
