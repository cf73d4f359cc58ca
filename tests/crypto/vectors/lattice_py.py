#!/usr/bin/env python3
"""Independent computation of spend and one-time public keys and key images,
for checking the values frozen in tests/crypto/ring_sig_test.cpp.

    python3 tests/crypto/vectors/lattice_py.py

Prints SHA3-256 of: the spend public key of the all-zero seed, the public
key of its one-time key for R = 32 zero bytes and index 7, and that one-time
key's image. The ring product uses a direct negacyclic convolution with the
matrices taken out of the transform domain, so it does not share the
forward transform with the C++ code.
"""
import hashlib
import struct

Q, N = 8380417, 256
MAT_A, MAT_B = b"QV1/mat/A", b"QV1/mat/B"
SMALL, ONETIME = b"QV1/lrs/small", b"QV1/onetime"


def kdf(label, parts, n):
    h = hashlib.shake_256()
    h.update(struct.pack("<I", len(label)) + label)
    for p in parts:
        h.update(struct.pack("<I", len(p)) + p)
    return h.digest(n)


def brv8(i):
    return int(f"{i:08b}"[::-1], 2)


ZETAS = [pow(1753, brv8(i), Q) for i in range(N)]


def from_ntt(a):
    """Inverse transform by evaluation: a_hat[2i], a_hat[2i+1] are the residues
    modulo X^2 - zeta^(2 brv7(i) + 1); solve with the plain definition instead
    of the butterfly network: a(X) = sum_k c_k X^k with a_hat[j] = a(r_j)
    where r_j are the 256 roots of X^256 + 1 in the transform's order."""
    # The forward transform of FIPS 204 leaves a_hat[j] = a(zeta^(2 brv8(j) + 1)).
    roots = [pow(1753, 2 * brv8(j) + 1, Q) for j in range(N)]
    # Interpolate: c_k = (1/256) sum_j a_hat[j] r_j^(-k).
    inv_n = pow(N, Q - 2, Q)
    inv_roots = [pow(r, Q - 2, Q) for r in roots]
    out = []
    for k in range(N):
        s = 0
        for j in range(N):
            s += a[j] * pow(inv_roots[j], k, Q)
        out.append(s * inv_n % Q)
    return out


def expand(label):
    m = []
    for r in range(4):
        row = []
        for c in range(15):
            x = hashlib.shake_128(label + bytes([c, r])).digest(168 * 40)
            vals, i = [], 0
            while len(vals) < N:
                v = x[i] | (x[i + 1] << 8) | ((x[i + 2] & 0x7F) << 16)
                i += 3
                if v < Q:
                    vals.append(v)
            row.append(from_ntt(vals))
        m.append(row)
    return m


def small(seed):
    out = []
    for k in range(15):
        stream = kdf(SMALL, [seed, struct.pack("<I", k)], 136 * 8)
        coeffs = []
        for blk in range(0, len(stream), 136):
            for byte in stream[blk:blk + 136]:
                for nib in (byte & 15, byte >> 4):
                    if len(coeffs) < N and nib != 15:
                        coeffs.append((2 - nib % 5) % Q)
            if len(coeffs) == N:
                break
        out.append(coeffs)
    return out


def negacyclic(a, b):
    r = [0] * N
    for i in range(N):
        if a[i] == 0:
            continue
        for j in range(N):
            if i + j < N:
                r[i + j] += a[i] * b[j]
            else:
                r[i + j - N] -= a[i] * b[j]
    return [x % Q for x in r]


def mat_vec(m, s):
    out = []
    for row in m:
        acc = [0] * N
        for a, v in zip(row, s):
            p = negacyclic(v, a)
            acc = [(x + y) % Q for x, y in zip(acc, p)]
        out.append(acc)
    return out


def encode(vec):
    out = bytearray()
    for poly in vec:
        bits, acc, n = 0, 0, 0
        for v in poly:
            acc |= v << n
            n += 23
            while n >= 8:
                out.append(acc & 0xFF)
                acc >>= 8
                n -= 8
    return bytes(out)


A, B = expand(MAT_A), expand(MAT_B)
spend = small(bytes(32))
delta = small(kdf(ONETIME, [bytes(32), struct.pack("<I", 7)], 32))
onetime = [[(x + y) % Q for x, y in zip(p, d)] for p, d in zip(spend, delta)]
for name, vec in (("spend", mat_vec(A, spend)), ("onetime", mat_vec(A, onetime)), ("image", mat_vec(B, onetime))):
    print(name, hashlib.sha3_256(encode(vec)).hexdigest())
