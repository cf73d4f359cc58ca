#!/usr/bin/env python3
"""Writes small SoundFont 2 banks: the seed corpus of the SoundFont reader's
fuzz target (valid, truncated, malformed and zone-multiplying variants) and
the bank the listening checks play. Run from the repository root:

    python3 tests/daw/data/make_sf2_fixtures.py fuzz/corpus/daw_soundfont

Each file is named by the SHA-1 of its bytes, as the corpus files are.
"""
import hashlib
import math
import os
import struct
import sys


def chunk(cid, data):
    out = cid + struct.pack("<I", len(data)) + data
    return out + (b"\0" if len(data) % 2 else b"")


def lst(kind, body):
    return chunk(b"LIST", kind + body)


def name20(text):
    return text.encode()[:20].ljust(20, b"\0")


def bank(samples, instruments, presets, name="Fixture", drop=(), repeat=0):
    """samples: (name, pcm list, loop start, loop end, rate, key)
    instruments/presets: (name, [zone gens], program, bank); a zone is a
    list of (operator, amount) pairs."""
    pcm, shdr = b"", b""
    for sname, data, ls, le, rate, key in samples:
        start = len(pcm) // 2
        pcm += struct.pack("<%dh" % len(data), *data) + b"\0" * 92
        shdr += name20(sname) + struct.pack("<IIIIIBbHH", start, start + len(data), start + ls, start + le,
                                            rate, key, 0, 0, 1)
    shdr += name20("EOS") + b"\0" * 26

    def zones(holders):
        bags, gens, firsts = b"", b"", []
        nbag = ngen = 0
        for h in holders:
            firsts.append(nbag)
            for z in h[1]:
                bags += struct.pack("<HH", ngen, 0)
                nbag += 1
                for op, amount in z:
                    gens += struct.pack("<Hh", op, amount)
                    ngen += 1
        firsts.append(nbag)
        return bags + struct.pack("<HH", ngen, 0), gens + b"\0" * 4, firsts

    ibag, igen, ifirst = zones(instruments)
    pbag, pgen, pfirst = zones(presets)
    inst = b"".join(name20(h[0]) + struct.pack("<H", ifirst[i]) for i, h in enumerate(instruments))
    inst += name20("EOI") + struct.pack("<H", ifirst[-1])
    phdr = b"".join(name20(h[0]) + struct.pack("<HHHIII", h[2], h[3], pfirst[i], 0, 0, 0)
                    for i, h in [(0, presets[0])] * repeat + list(enumerate(presets)))
    phdr += name20("EOP") + struct.pack("<HHHIII", 0, 0, pfirst[-1], 0, 0, 0)
    parts = [(b"phdr", phdr), (b"pbag", pbag), (b"pmod", b"\0" * 10), (b"pgen", pgen), (b"inst", inst),
             (b"ibag", ibag), (b"imod", b"\0" * 10), (b"igen", igen), (b"shdr", shdr)]
    pdta = b"".join(chunk(c, d) for c, d in parts if c not in drop)
    info = chunk(b"ifil", struct.pack("<HH", 2, 1)) + chunk(b"INAM", name.encode() + b"\0")
    body = b"sfbk" + lst(b"INFO", info) + lst(b"sdta", chunk(b"smpl", pcm)) + lst(b"pdta", pdta)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def sine(frames, period, amp=12000):
    return [int(amp * math.sin(2 * math.pi * i / period)) for i in range(frames)]


def seeds():
    s = [("sine", sine(2000, 100), 100, 1900, 44100, 60)]
    one = bank(s, [("i", [[(54, 1), (53, 0)]], 0, 0)], [("p", [[(41, 0)]], 0, 0)])
    layered = bank(s, [("i", [[(43, 0 | (60 << 8)), (53, 0)], [(43, 61 | (127 << 8)), (51, 12), (53, 0)]], 0, 0)],
                   [("B", [[(51, 2)], [(41, 0)]], 5, 0), ("A", [[(41, 0)]], 0, 0), ("Kit", [[(41, 0)]], 0, 128)])
    out = {
        "one": one,
        "layered": layered,
        "tiny": b"RIFF\0\0\0\0sfbk",
        "not_sf2": b"RIFF\0\0\0\0WAVEfmt ",
        "missing_ibag": bank(s, [("i", [[(53, 0)]], 0, 0)], [("p", [[(41, 0)]], 0, 0)],
                             drop=(b"ibag", b"igen", b"shdr")),
        "bad_indexes": bank(s, [("i", [[(53, 7)]], 0, 0)], [("p", [[(41, 5)], [(41, -1)]], 0, 0)]),
        "truncated": one[: len(one) * 2 // 3],
        "odd_sizes": one[:12] + chunk(b"junk", b"abc") + one[12:],
    }
    # Presets that all reuse one long bag range over an instrument of many
    # zones: the reader must refuse it instead of multiplying them out.
    out["zone_bomb"] = bank(s, [("i", [[(53, 0)]] * 300, 0, 0)], [("p", [[(41, 0)]] * 300, 0, 0)], repeat=299)
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus/daw_soundfont"
    os.makedirs(folder, exist_ok=True)
    for data in seeds().values():
        with open(os.path.join(folder, hashlib.sha1(data).hexdigest()), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
