#!/usr/bin/env python3
"""Writes the small tracker modules the workstation's module tests read.

Each module is laid out byte by byte from the formats' own layouts, so the
tests check the readers against files made without them. The music is the
same in every file: channel 1 plays keys 60, 64 and 67 on rows 0, 4 and 8
with instrument 1 and releases on row 12; channel 2 plays key 48 with
instrument 2 on row 0 (its sound differs per format, see each writer).

The IT files carry compressed samples: 8-bit IT 2.14 and 16-bit IT 2.15
data made by the small encoder below, which changes bit width along the
way so the width-change codes are exercised.

Usage: python3 scripts/gen_tracker_fixtures.py [output folder]
"""
import math
import os
import struct
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), '..', 'tests', 'daw', 'data', 'tracker')

MELODY = [(0, 60), (4, 64), (8, 67)]
RELEASE_ROW = 12


def sine8(n, period=16, amp=100):
    return [int(round(amp * math.sin(2 * math.pi * i / period))) for i in range(n)]


def sine16(n, period=32, amp=20000):
    return [int(round(amp * math.sin(2 * math.pi * i / period))) for i in range(n)]


def pad(b, n):
    b = b[:n]
    return b + bytes(n - len(b))


def text(s, n):
    return pad(s.encode('ascii'), n)


# ---------------------------------------------------------------- XM
def write_xm():
    channels, rows = 2, 16
    header = bytearray()
    header += b'Extended Module: '
    header += text('Fixture XM', 20)
    header += b'\x1a' + text('fixture', 20) + struct.pack('<H', 0x0104)
    order = [0, 1]
    hdr = struct.pack('<IHHHHHHHH', 276, len(order), 0, channels, 2, 2, 1, 6, 125)
    hdr += pad(bytes(order), 256)
    header += hdr
    assert len(header) == 60 + 276

    def pattern(cells):
        data = bytearray()
        for r in range(rows):
            for c in range(channels):
                cell = cells.get((r, c))
                if cell is None:
                    data.append(0x80)
                    continue
                note, inst, vol, fx, param = cell
                flags = 0x80
                body = bytearray()
                for bit, v in ((1, note), (2, inst), (4, vol), (8, fx), (16, param)):
                    if v:
                        flags |= bit
                        body.append(v)
                data.append(flags)
                data += body
        return struct.pack('<IBHH', 9, 0, rows, len(data)) + data

    cells = {}
    for r, key in MELODY:
        cells[(r, 0)] = (key - 11, 1, 0x10 + 48, 0, 0)
    cells[(RELEASE_ROW, 0)] = (97, 0, 0, 0, 0)
    cells[(0, 1)] = (48 - 11, 2, 0, 0x0F, 0x03)  # speed 3 on the first row
    cells[(0, 1)] = (48 - 11, 2, 0, 0, 0)
    p0 = pattern(cells)
    # The second pattern only holds a pattern break on its first row, so the
    # song is pattern 0 and one row of pattern 1.
    p1 = pattern({(0, 0): (0, 0, 0, 0x0D, 0x00)})
    body = bytearray(header) + p0 + p1

    def instrument(name, pcm, sixteen, relnote, envelope):
        inst = bytearray()
        inst += struct.pack('<I', 263)
        inst += text(name, 22)
        inst += b'\x00'
        inst += struct.pack('<HI', 1, 40)
        inst += bytes(96)  # every note plays sample 0
        env = bytearray(48)
        for k, (t, v) in enumerate(envelope):
            struct.pack_into('<HH', env, 4 * k, t, v)
        inst += env + bytes(48)
        inst += bytes([len(envelope), 0, 1, 0, 0, 0, 0, 0])
        inst += bytes([0x03 if envelope else 0, 0])  # on + sustain
        inst += bytes(4)  # vibrato
        inst += struct.pack('<H', 1024)  # fadeout
        inst += bytes(263 - len(inst))
        if sixteen:
            data = bytearray()
            prev = 0
            for s in pcm:
                data += struct.pack('<h', (s - prev + 32768) % 65536 - 32768)
                prev = s
        else:
            data = bytearray()
            prev = 0
            for s in pcm:
                data.append((s - prev) & 0xFF)
                prev = s
        loop_start, loop_len = (len(data) // 2, len(data) // 2)
        sh = struct.pack('<IIIBbBBbB', len(data), loop_start, loop_len, 48, 16,
                         0x01 | (0x10 if sixteen else 0), 160, relnote, 0)
        sh += text(name + ' smp', 22)
        return inst + sh + data

    body += instrument('Lead', sine8(64), False, 0, [(0, 64), (8, 32)])
    body += instrument('Kick drum', sine16(64), True, 12, [])
    return bytes(body)


# ---------------------------------------------------------------- MOD
PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
           428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
           214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113]


def write_mod():
    channels = 4
    b = bytearray(text('Fixture MOD', 20))
    samples = [sine8(64), sine8(32, period=8)]
    for i in range(31):
        if i < len(samples):
            n = len(samples[i])
            b += text('Sample %d' % (i + 1), 22)
            b += struct.pack('>HBBHH', n // 2, 0x0F if i == 1 else 0, 64 if i == 0 else 40,
                             n // 4, n // 4)
        else:
            b += bytes(30)
    b += bytes([1, 127]) + pad(bytes([0]), 128) + b'M.K.'
    pat = bytearray(64 * channels * 4)

    def put(row, ch, key, inst, fx=0, param=0):
        period = PERIODS[key - 48] if key else 0
        at = (row * channels + ch) * 4
        pat[at] = (inst & 0xF0) | (period >> 8)
        pat[at + 1] = period & 0xFF
        pat[at + 2] = ((inst & 0x0F) << 4) | fx
        pat[at + 3] = param

    for r, key in MELODY:
        put(r, 0, key, 1)
    put(RELEASE_ROW, 0, 0, 0, 0x0C, 0)  # volume 0 ends nothing, only silences
    put(0, 1, 48, 2)
    put(16, 0, 0, 0, 0x0B, 0)  # jump back to order 0: the walk stops there
    b += pat
    for s in samples:
        b += bytes(v & 0xFF for v in s)
    return bytes(b)


# ---------------------------------------------------------------- S3M
def write_s3m():
    ninst, npat = 2, 1
    orders = [0, 255]
    head = bytearray(text('Fixture S3M', 28))
    head += bytes([0x1A, 16, 0, 0])
    head += struct.pack('<HHHHHH', len(orders), ninst, npat, 0, 0x1320, 2)
    head += b'SCRM'
    head += bytes([64, 6, 125, 0xB0, 0, 0])
    head += bytes(8) + bytes(2)
    chans = [0, 8] + [255] * 30
    head += bytes(chans)
    assert len(head) == 96
    head += bytes(orders)
    ptr_at = len(head)
    head += bytes(2 * (ninst + npat))
    while len(head) % 16:
        head.append(0)
    body = bytearray(head)

    def para(off):
        return off // 16

    sample_data = []
    inst_ptrs = []
    for i, (name, pcm) in enumerate((('Lead', sine8(64)), ('Bass', sine8(64, period=32)))):
        while len(body) % 16:
            body.append(0)
        inst_ptrs.append(len(body))
        body += bytes(80)
        sample_data.append((len(body) - 80, pcm, name))
    pat_off = None
    while len(body) % 16:
        body.append(0)
    pat_off = len(body)
    packed = bytearray()
    for r in range(64):
        if r in dict(MELODY):
            key = dict(MELODY)[r]
            packed += bytes([0x20 | 0x40 | 0, ((key - 12) // 12) << 4 | (key - 12) % 12, 1, 48])
        if r == RELEASE_ROW:
            packed += bytes([0x20, 254, 0])
        if r == 0:
            key = 48
            packed += bytes([0x20 | 1, ((key - 12) // 12) << 4 | (key - 12) % 12, 2])
        packed.append(0)
    body += struct.pack('<H', len(packed)) + packed
    for off, pcm, name in sample_data:
        while len(body) % 16:
            body.append(0)
        data_off = len(body)
        body += bytes((v + 128) & 0xFF for v in pcm)  # unsigned samples
        h = bytearray(80)
        h[0] = 1
        h[1:13] = text(name.lower() + '.smp', 12)
        h[13] = (data_off >> 20) & 0xFF
        struct.pack_into('<H', h, 14, (data_off >> 4) & 0xFFFF)
        struct.pack_into('<III', h, 16, len(pcm), 0, len(pcm))
        h[28] = 60
        h[31] = 1
        struct.pack_into('<I', h, 32, 8363)
        h[48:76] = text(name, 28)
        h[76:80] = b'SCRS'
        body[off:off + 80] = h
    for i, off in enumerate(inst_ptrs):
        struct.pack_into('<H', body, ptr_at + 2 * i, para(off))
    struct.pack_into('<H', body, ptr_at + 2 * ninst, para(pat_off))
    return bytes(body)


# ---------------------------------------------------------------- IT
class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, width):
        for i in range(width):
            self.acc |= ((value >> i) & 1) << self.n
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                self.acc = 0
                self.n = 0

    def done(self):
        if self.n:
            self.out.append(self.acc)
        return bytes(self.out)


def it_compress(frames, sixteen, double_delta):
    """IT 2.14/2.15 compression with two widths: the full width and 4 bits."""
    block_frames = 0x4000 if sixteen else 0x8000
    top = 17 if sixteen else 9
    bits = 16 if sixteen else 8
    mask = (1 << bits) - 1
    change_bits = 4 if sixteen else 3
    out = bytearray()
    for start in range(0, len(frames), block_frames):
        block = frames[start:start + block_frames]
        w = BitWriter()
        width = top
        prev = prev_d = 0
        for f in block:
            d1 = f - prev
            prev = f
            delta = d1 - prev_d if double_delta else d1
            prev_d = d1
            delta = ((delta + (1 << (bits - 1))) & mask) - (1 << (bits - 1))
            small = -7 <= delta <= 7
            if small and width != 4:
                w.put((1 << (top - 1)) | (4 - 1), top)  # width change at the full width
                width = 4
            elif not small and width == 4:
                w.put(1 << 3, 4)  # width change below 7: 3 or 4 more bits
                w.put(top - 2, change_bits)
                width = top
            w.put(delta & ((1 << min(width, bits)) - 1), width)
        data = w.done()
        out += struct.pack('<H', len(data)) + data
    return bytes(out)


def it_module(name, instrument_mode, samples, instruments, cells, rows=16, orders=(0,)):
    """samples: list of (name, frames, sixteen, compressed, double_delta, c5)."""
    head = bytearray(b'IMPM')
    head += text(name, 26)
    head += struct.pack('<H', 0x1004)
    nord = len(orders) + 1
    head += struct.pack('<HHHHHHHH', nord, len(instruments), len(samples), 1, 0x0214, 0x0214,
                        0x0D if instrument_mode else 0x09, 0)
    head += bytes([128, 48, 6, 125, 128, 0]) + struct.pack('<HI', 0, 0) + bytes(4)
    head += bytes([32, 0, 64, 100] + [32] * 60)  # pans: centre, left, right, surround
    head += bytes([64] * 64)
    assert len(head) == 192
    head += bytes(list(orders) + [255])
    ptrs = len(head)
    head += bytes(4 * (len(instruments) + len(samples) + 1))
    body = bytearray(head)
    inst_offs = []
    for (iname, keyboard, env) in instruments:
        inst_offs.append(len(body))
        h = bytearray(554)
        h[0:4] = b'IMPI'
        struct.pack_into('<H', h, 20, 256)  # fadeout
        h[24] = 64  # global volume: half
        h[25] = 32  # default pan centre, used
        h[32:58] = text(iname, 26)
        h[58] = 0x80 | 100  # filter cutoff on
        h[59] = 0
        for k in range(120):
            note, smp = keyboard(k)
            h[64 + 2 * k] = note
            h[65 + 2 * k] = smp
        e = 304
        h[e] = 0x05 if env else 0  # on, sustain
        h[e + 1] = len(env)
        h[e + 4] = 0
        for k, (t, v) in enumerate(env):
            h[e + 6 + 3 * k] = v
            struct.pack_into('<H', h, e + 7 + 3 * k, t)
        body += h
    smp_offs = []
    for _ in samples:
        smp_offs.append(len(body))
        body += bytes(80)
    pat_off = len(body)
    packed = bytearray()
    last_mask = {}
    for r in range(rows):
        for ch in sorted(c for (rr, c) in cells if rr == r):
            note, inst, vol, cmd, param = cells[(r, ch)]
            mask = 0
            if note is not None:
                mask |= 1
            if inst:
                mask |= 2
            if vol is not None:
                mask |= 4
            if cmd:
                mask |= 8
            if last_mask.get(ch) == mask:
                packed.append(ch + 1)
            else:
                packed += bytes([(ch + 1) | 0x80, mask])
                last_mask[ch] = mask
            if mask & 1:
                packed.append(note)
            if mask & 2:
                packed.append(inst)
            if mask & 4:
                packed.append(vol)
            if mask & 8:
                packed += bytes([cmd, param])
        packed.append(0)
    body += struct.pack('<HH', len(packed), rows) + bytes(4) + packed
    for i, (sname, frames, sixteen, compressed, double_delta, c5) in enumerate(samples):
        data_off = len(body)
        if compressed:
            body += it_compress(frames, sixteen, double_delta)
        elif sixteen:
            body += b''.join(struct.pack('<h', f) for f in frames)
        else:
            body += bytes(f & 0xFF for f in frames)
        h = bytearray(80)
        h[0:4] = b'IMPS'
        h[4:16] = text('s%d.raw' % i, 12)
        h[17] = 64
        h[18] = 0x01 | (0x02 if sixteen else 0) | (0x08 if compressed else 0) | 0x10
        h[19] = 48
        h[20:46] = text(sname, 26)
        h[46] = 0x01 | (0x04 if double_delta else 0)
        h[47] = 0x80 | 48  # pan 48: right of centre
        struct.pack_into('<IIIIIII', h, 48, len(frames), 0, len(frames), c5, 0, 0, data_off)
        body[smp_offs[i]:smp_offs[i] + 80] = h
    for i, off in enumerate(inst_offs):
        struct.pack_into('<I', body, ptrs + 4 * i, off)
    for i, off in enumerate(smp_offs):
        struct.pack_into('<I', body, ptrs + 4 * (len(instruments) + i), off)
    struct.pack_into('<I', body, ptrs + 4 * (len(instruments) + len(samples)), pat_off)
    return bytes(body)


def melody_cells():
    cells = {}
    for r, key in MELODY:
        cells[(r, 0)] = (key, 1, 48, 0, 0)
    cells[(RELEASE_ROW, 0)] = (255, 0, None, 0, 0)
    cells[(0, 2)] = (48, 2, None, 0, 0)  # the third channel: channel 2 stays empty
    return cells


def write_it_samples():
    # Sample mode; sample 1 is 8-bit IT 2.14, sample 2 16-bit IT 2.15, and
    # both are longer than the width-4 range so the widths change.
    s1 = [v * 1 for v in sine8(200, period=50, amp=90)]
    s2 = sine16(300, period=60, amp=12000)
    return it_module('Fixture IT samples', False,
                     [('Lead', s1, False, True, False, 8363), ('Bass', s2, True, True, True, 22050)],
                     [], melody_cells())


def write_it_instruments():
    # Instrument mode: instrument 1 plays sample 1 below key 64 and sample 2
    # from key 64 up; instrument 2 plays sample 2 transposed down an octave.
    s1 = sine8(64)
    s2 = sine16(64)
    kb1 = lambda k: (k, 1 if k < 64 else 2)
    kb2 = lambda k: (max(k - 12, 0), 2)
    return it_module('Fixture IT instruments', True,
                     [('One', s1, False, False, False, 8363), ('Two', s2, True, True, False, 8363)],
                     [('Keys', kb1, [(0, 64), (10, 32)]), ('Snare', kb2, [])], melody_cells())


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        'fixture.xm': write_xm(),
        'fixture.mod': write_mod(),
        'fixture.s3m': write_s3m(),
        'fixture_samples.it': write_it_samples(),
        'fixture_instruments.it': write_it_instruments(),
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(data)
        print(name, len(data))


if __name__ == '__main__':
    main()
