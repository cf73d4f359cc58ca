#!/usr/bin/env python3
"""Writes a General MIDI song for the render benchmarks: eight channels
(drums, bass, piano chords, string pad, lead, guitar, brass, organ) at
150 BPM, about 113 notes a second, of any length.

    python3 bench/midi/gm_song.py SECONDS OUT.mid

The song is the same for the same length (a fixed pseudo-random walk)."""
import struct
import sys

PPQ = 480


def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def track_chunk(events):
    """events: (tick, bytes) in any order; written sorted, offs before ons."""
    events.sort(key=lambda e: (e[0], 0 if (e[1][0] & 0xF0) == 0x80 else 1))
    body = b""
    now = 0
    for tick, data in events:
        body += var_len(tick - now) + data
        now = tick
    body += var_len(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


class Walk:
    """A small linear congruential generator: the same song every time."""

    def __init__(self, seed):
        self.s = seed

    def next(self, n):
        self.s = (self.s * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.s >> 8) % n


def note(events, ch, tick, length, key, vel):
    events.append((tick, bytes([0x90 | ch, key, vel])))
    events.append((tick + length, bytes([0x80 | ch, key, 0])))


def song(seconds):
    beats = int(seconds * 2.5)  # 150 BPM
    q = PPQ
    tracks = []
    tempo = [(0, b"\xff\x51\x03" + (400000).to_bytes(3, "big"))]
    tracks.append(tempo)
    chords = [(48, 52, 55), (45, 48, 52), (41, 45, 48), (43, 47, 50)]
    programs = {1: 33, 2: 0, 3: 48, 4: 73, 5: 25, 6: 61, 7: 16}
    w = Walk(7)
    parts = {ch: [] for ch in range(8)}
    for ch, prog in programs.items():
        parts[ch].append((0, bytes([0xC0 | ch, prog])))
    for b in range(beats):
        t = b * q
        chord = chords[(b // 8) % 4]
        # drums on channel 10: kick, snare, hats in sixteenths, crash each 8 bars
        dr = parts[0]
        if b % 2 == 0:
            note(dr, 9, t, q // 4, 36, 110)
        else:
            note(dr, 9, t, q // 4, 38, 100)
        for s in range(4):
            note(dr, 9, t + s * q // 4, q // 8, 42, 70 + w.next(30))
            note(dr, 9, t + s * q // 4 + q // 8, q // 8, 70, 50 + w.next(20))
        if b % 32 == 0:
            note(dr, 9, t, q, 49, 100)
        # bass: sixteenths
        for s in range(4):
            note(parts[1], 1, t + s * q // 4, q // 4 - 20, chord[0] - 12 + (7 if w.next(4) == 0 else 0), 90)
        # piano: chords in sixteenths
        for s in range(4):
            for k in chord:
                note(parts[2], 2, t + s * q // 4, q // 4 - 10, k + 12, 60 + w.next(30))
        # strings: held chord each two bars
        if b % 8 == 0:
            for k in chord:
                note(parts[3], 3, t, 8 * q - 10, k, 60)
        # lead: a melody in sixteenths, in thirds
        for s in range(4):
            k = 72 + [0, 2, 4, 5, 7, 9, 11, 12][w.next(8)]
            note(parts[4], 4, t + s * q // 4, q // 4 - 10, k, 85)
            note(parts[4], 4, t + s * q // 4, q // 4 - 10, k + 4, 70)
        # guitar: sixteenth arpeggios in octaves
        for s in range(4):
            note(parts[5], 5, t + s * q // 4, q // 4, chord[s % 3] + 12, 75)
            note(parts[5], 5, t + s * q // 4, q // 4, chord[s % 3] + 24, 60)
        # brass: stabs every other beat
        if b % 2 == 1:
            for k in chord:
                note(parts[6], 6, t, q // 2, k + 12, 90)
        # organ: chords on the beat
        for k in chord:
            note(parts[7], 7, t, q - 10, k + 12, 55)
    for ch in range(8):
        tracks.append(parts[ch])
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), q)
    return header + b"".join(track_chunk(t) for t in tracks)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: gm_song.py SECONDS OUT.mid")
    data = song(float(sys.argv[1]))
    with open(sys.argv[2], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
