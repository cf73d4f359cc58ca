#!/usr/bin/env python3
"""Writes the tiny TrueType fonts of the font tests, byte by byte.

tiny.ttf: 1000 units per em, ascender 800, descender -200, and four glyphs:
  'A' a triangle of three lines (advance 1000),
  'B' a rectangle whose left side is two collinear lines (advance 700),
  'O' a ring of quadratic curves, outer and inner contour (advance 800),
  'I' a bar (advance 600).
Every other character has no glyph. Run it from this folder:
    python3 make_test_fonts.py
"""
import struct


def glyph(contours):
    """contours: lists of (x, y, on_curve)."""
    if not contours:
        return b""
    pts = [p for c in contours for p in c]
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)  # no instructions
    out += bytes(1 if p[2] else 0 for p in pts)
    px = py = 0
    for p in pts:
        out += struct.pack(">h", p[0] - px)
        px = p[0]
    for p in pts:
        out += struct.pack(">h", p[1] - py)
        py = p[1]
    if len(out) % 4:
        out += b"\0" * (4 - len(out) % 4)
    return out


def ring(cx, cy, r, clockwise):
    # Eight points: on-curve at the axes, off-curve at the diagonal corners.
    pts = [(cx + r, cy, 1), (cx + r, cy + r, 0), (cx, cy + r, 1), (cx - r, cy + r, 0),
           (cx - r, cy, 1), (cx - r, cy - r, 0), (cx, cy - r, 1), (cx + r, cy - r, 0)]
    return list(reversed(pts)) if clockwise else pts


GLYPHS = [  # (code, advance, contours); glyph 0 is the empty .notdef
    (None, 500, []),
    (0x41, 1000, [[(100, 0, 1), (500, 700, 1), (900, 0, 1)]]),
    (0x42, 700, [[(100, 0, 1), (100, 350, 1), (100, 700, 1), (600, 700, 1), (600, 0, 1)]]),
    (0x4F, 800, [ring(400, 350, 350, True), ring(400, 350, 200, False)]),
    (0x49, 600, [[(200, 0, 1), (200, 700, 1), (400, 700, 1), (400, 0, 1)]]),
]


def cmap(mapping):
    segs = sorted(mapping.items()) + [(0xFFFF, 0)]
    n = len(segs)
    sr = 2 * (1 << (n.bit_length() - 1))
    es = (n.bit_length() - 1)
    body = struct.pack(">HHHH", 2 * n, sr, es, 2 * n - sr)
    body += b"".join(struct.pack(">H", c) for c, _ in segs) + b"\0\0"
    body += b"".join(struct.pack(">H", c) for c, _ in segs)
    body += b"".join(struct.pack(">H", (g - c) & 0xFFFF if c != 0xFFFF else 1) for c, g in segs)
    body += b"".join(struct.pack(">H", 0) for _ in segs)
    sub = struct.pack(">HHH", 4, 6 + len(body), 0) + body
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def font():
    glyf = b""
    loca = []
    for _, _, c in GLYPHS:
        loca.append(len(glyf))
        glyf += glyph(c)
    loca.append(len(glyf))
    allpts = [p for _, _, cs in GLYPHS for c in cs for p in c]
    xmin = min(p[0] for p in allpts); ymin = min(p[1] for p in allpts)
    xmax = max(p[0] for p in allpts); ymax = max(p[1] for p in allpts)
    n = len(GLYPHS)
    tables = {
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, 1000, 0, 0,
                             xmin, ymin, xmax, ymax, 0, 8, 2, 1, 0),
        b"hhea": struct.pack(">Ihhh" + "H" + "hhh" + "hhh" + "hhhh" + "hH", 0x00010000, 800, -200, 0,
                             max(a for _, a, _ in GLYPHS), 0, 0, xmax, 1, 0, 0, 0, 0, 0, 0, 0, n),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, n, 16, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        # The left side bearing is the glyph's xMin, as FreeType places
        # outlines by it.
        b"hmtx": b"".join(struct.pack(">Hh", a, min((p[0] for c in cs for p in c), default=0))
                          for _, a, cs in GLYPHS),
        b"loca": b"".join(struct.pack(">I", o) for o in loca),
        b"glyf": glyf,
        b"cmap": cmap({c: i for i, (c, _, _) in enumerate(GLYPHS) if c is not None}),
        b"post": struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0),
    }
    tags = sorted(tables)
    nt = len(tags)
    sr = 16 * (1 << (nt.bit_length() - 1))
    out = struct.pack(">IHHHH", 0x00010000, nt, sr, nt.bit_length() - 1, nt * 16 - sr)
    offset = 12 + 16 * nt
    data = b""
    for t in tags:
        body = tables[t]
        out += struct.pack(">4sIII", t, 0, offset + len(data), len(body))
        data += body + b"\0" * ((4 - len(body) % 4) % 4)
    return out + data


if __name__ == "__main__":
    with open("tiny.ttf", "wb") as f:
        f.write(font())
