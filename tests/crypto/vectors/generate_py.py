#!/usr/bin/env python3
"""Writes the SHA-3, labelled-KDF, HKDF, XChaCha20-Poly1305, Ed25519 and
X25519 known-answer files from Python's hashlib/hmac and the
'cryptography' package (Debian: python3-cryptography). Not run by CI:
    python3 generate_py.py <out-dir>
"""
import hashlib
import hmac
import struct
import sys

from cryptography.hazmat.primitives.asymmetric import ed25519, x25519
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives import serialization

out = sys.argv[1] if len(sys.argv) > 1 else "."


def det(name, n):
    return hashlib.shake_256(name.encode()).digest(n)


def write(name, cases):
    with open(f"{out}/{name}.txt", "w") as f:
        for case in cases:
            for k, v in case.items():
                f.write(f"{k}: {v.hex() if isinstance(v, bytes) else v}\n")
            f.write("\n")


# SHA3-256, SHA3-512 and SHAKE128/256 over lengths around the rates.
cases = []
for n in [0, 1, 71, 72, 73, 135, 136, 137, 167, 168, 169, 500, 1000]:
    m = det(f"sha3 {n}", n)
    cases.append({"msg": m, "sha3_256": hashlib.sha3_256(m).digest(), "sha3_512": hashlib.sha3_512(m).digest(),
                  "shake128_200": hashlib.shake_128(m).digest(200), "shake256_300": hashlib.shake_256(m).digest(300)})
write("sha3", cases)


def kdf(label, parts, n):
    data = struct.pack("<I", len(label)) + label
    for p in parts:
        data += struct.pack("<I", len(p)) + p
    return hashlib.shake_256(data).digest(n)


cases = []
for label, parts, n in [(b"abc", [b"\x01\x02"], 32), (b"QV1/kem", [], 32), (b"QV1/kem", [b""], 32),
                        (b"QV1/p2p/keys", [det("a", 32), det("b", 32)], 128), (b"L", [b"ab", b"c"], 24),
                        (b"L", [b"a", b"bc"], 24), (b"QV1/identity/fp", [det("pk", 2592)], 500)]:
    c = {"label": label, "count": len(parts)}
    for i, p in enumerate(parts):
        c[f"part{i}"] = p
    c["out"] = kdf(label, parts, n)
    cases.append(c)
write("shake_kdf", cases)


def hkdf(ikm, salt, info, n):
    prk = hmac.new(salt if salt else bytes(32), ikm, hashlib.sha3_256).digest()
    t, okm, i = b"", b"", 1
    while len(okm) < n:
        t = hmac.new(prk, t + info + bytes([i]), hashlib.sha3_256).digest()
        okm += t
        i += 1
    return okm[:n]


cases = []
for ikm, salt, info, n in [(det("ikm", 32), b"", b"zd/die-v01", 32), (det("ikm", 22), det("salt", 13), det("info", 10), 42),
                           (det("ikm", 80), det("salt", 200), det("info", 300), 8160), (b"", b"", b"", 0)]:
    cases.append({"ikm": ikm, "salt": salt, "info": info, "len": n, "okm": hkdf(ikm, salt, info, n)})
write("hkdf_sha3", cases)


def hchacha20(key, nonce16):
    # The ChaCha20 block minus its input state is the bare permutation output.
    block = Cipher(algorithms.ChaCha20(key, nonce16), mode=None).encryptor().update(bytes(64))
    state = list(struct.unpack("<4I", b"expand 32-byte k")) + list(struct.unpack("<8I", key)) + list(
        struct.unpack("<4I", nonce16))
    words = struct.unpack("<16I", block)
    core = [(w - s) & 0xFFFFFFFF for w, s in zip(words, state)]
    return struct.pack("<8I", *(core[0:4] + core[12:16]))


cases = []
for i, (pn, an) in enumerate([(0, 0), (1, 0), (64, 12), (300, 7)]):
    key, nonce = det(f"xk {i}", 32), det(f"xn {i}", 24)
    plain, aad = det(f"xp {i}", pn), det(f"xa {i}", an)
    sub = hchacha20(key, nonce[:16])
    sealed = ChaCha20Poly1305(sub).encrypt(bytes(4) + nonce[16:], plain, aad or None)
    cases.append({"key": key, "nonce": nonce, "aad": aad, "plain": plain, "sealed": sealed})
write("xchacha20poly1305", cases)

cases = []
for i, n in enumerate([0, 1, 33, 1000]):
    seed, msg = det(f"ed seed {i}", 32), det(f"ed msg {i}", n)
    k = ed25519.Ed25519PrivateKey.from_private_bytes(seed)
    pub = k.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    cases.append({"seed": seed, "public": pub, "msg": msg, "sig": k.sign(msg)})
write("ed25519", cases)

cases = []
for i in range(4):
    a, b = det(f"x a {i}", 32), det(f"x b {i}", 32)
    ka, kb = x25519.X25519PrivateKey.from_private_bytes(a), x25519.X25519PrivateKey.from_private_bytes(b)
    pb = kb.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    cases.append({"secret": a, "peer": pb, "public": ka.public_key().public_bytes(
        serialization.Encoding.Raw, serialization.PublicFormat.Raw), "shared": ka.exchange(kb.public_key())})
write("x25519", cases)
