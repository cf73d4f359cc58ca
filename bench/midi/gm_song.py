#!/usr/bin/env python3
"""Writes General MIDI songs for the render benchmarks.

    python3 bench/midi/gm_song.py SECONDS OUT.mid
        eight channels (drums, bass, piano chords, string pad, lead, guitar,
        brass, organ) at 150 BPM, about 113 notes a second, of any length
    python3 bench/midi/gm_song.py --program N SECONDS OUT.mid
        one General MIDI program (N = 0..127) or the drum kit (N = drums)
        playing the same notes whatever the program: at 120 BPM, a triad on
        every beat and a line of eighths above it (10 notes a second), with
        the velocities and lengths of a played part
    python3 bench/midi/gm_song.py --judge NAME OUT.mid
        a song kept for judging, never for tuning (NAME: mix8, ballad, nocturne)

Each song is the same every time (a fixed pseudo-random walk)."""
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


def smf(tracks):
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ)
    return header + b"".join(track_chunk(t) for t in tracks)


def tempo_track(bpm):
    return [(0, b"\xff\x51\x03" + round(60_000_000 / bpm).to_bytes(3, "big"))]


def program_song(program, seconds):
    """One program's part (or the kit's): the same notes for every program."""
    q = PPQ
    beats = int(seconds * 2)  # 120 BPM
    w = Walk(11)
    ev = []
    if program == "drums":
        for b in range(beats):
            t = b * q
            note(ev, 9, t, q // 4, 36 if b % 2 == 0 else 38, 105 if b % 2 == 0 else 95)
            for s in range(2):
                note(ev, 9, t + s * q // 2, q // 8, 42, 60 + w.next(30))
            if b % 4 == 3:
                note(ev, 9, t + q // 2, q // 4, 45 + 2 * w.next(3), 85)
            if b % 16 == 0:
                note(ev, 9, t, q, 49, 100)
            if b % 16 == 8:
                note(ev, 9, t, q, 51, 80)
        return smf([tempo_track(120), ev])
    ev.append((0, bytes([0xC0, program])))
    chords = [(60, 64, 67), (57, 60, 64), (53, 57, 60), (55, 59, 62)]
    scale = [0, 2, 4, 5, 7, 9, 11, 12]
    for b in range(beats):
        t = b * q
        chord = chords[(b // 4) % 4]
        # a triad on the beat, held most of it, accented on the bar
        for k in chord:
            note(ev, 0, t, q - 40 - w.next(60), k, (86 if b % 4 == 0 else 70) + w.next(12))
        # a line of eighths an octave up, some legato, some short
        for s in range(2):
            k = 72 + scale[w.next(8)]
            length = q // 2 - 20 if w.next(3) else q // 4
            note(ev, 0, t + s * q // 2, length, k, 78 + w.next(30))
    return smf([tempo_track(120), ev])


def judge_mix8():
    """60 s at 120 BPM, eight channels: finger bass, grand piano (1,920
    notes), strings, saw lead, electric piano (1,440 notes), steel guitar
    (1,440 notes), brass and the drums."""
    q = PPQ
    beats = 120
    w = Walk(23)
    programs = {0: 33, 1: 0, 2: 48, 3: 81, 4: 4, 5: 25, 6: 61}
    parts = {ch: [(0, bytes([0xC0 | ch, prog]))] for ch, prog in programs.items()}
    dr = []
    chords = [(50, 53, 57, 60), (46, 50, 53, 57), (48, 52, 55, 58), (45, 48, 52, 55)]
    for b in range(beats):
        t = b * q
        chord = chords[(b // 4) % 4]
        # drums: kick and snare, eighth hats, a ride on each second bar
        note(dr, 9, t, q // 4, 36 if b % 2 == 0 else 38, 100)
        for s in range(2):
            note(dr, 9, t + s * q // 2, q // 8, 42 if b % 8 else 46, 55 + w.next(35))
        if b % 8 == 4:
            note(dr, 9, t, q // 2, 51, 75)
        # finger bass: eighths on the root and fifth
        for s in range(2):
            note(parts[0], 0, t + s * q // 2, q // 2 - 30, chord[0] - 12 + (7 if s else 0), 88 + w.next(10))
        # grand piano: four-note chords in sixteenths (16 notes a beat)
        for s in range(4):
            for k in chord:
                note(parts[1], 1, t + s * q // 4, q // 4 - 15, k + 12, 55 + w.next(35))
        # strings: the chord held over each bar
        if b % 4 == 0:
            for k in chord:
                note(parts[2], 2, t, 4 * q - 20, k, 64)
        # saw lead: a line of eighths
        for s in range(2):
            note(parts[3], 3, t + s * q // 2, q // 2 - 40, 72 + [0, 2, 3, 5, 7, 9, 10, 12][w.next(8)], 90)
        # electric piano: three-note chords in sixteenths (12 notes a beat)
        for s in range(4):
            for k in chord[1:]:
                note(parts[4], 4, t + s * q // 4, q // 4 - 20, k + 12, 60 + w.next(25))
        # steel guitar: three-string strums in sixteenths (12 notes a beat)
        for s in range(4):
            for j, k in enumerate((chord[0], chord[2], chord[3])):
                note(parts[5], 5, t + s * q // 4 + 6 * j, q // 4, k + 12, 70 + w.next(20))
        # brass: stabs on the off-beats of each second beat
        if b % 2 == 1:
            for k in chord[:3]:
                note(parts[6], 6, t + q // 2, q // 3, k + 12, 95)
    tracks = [tempo_track(120), dr] + [parts[ch] for ch in range(7)]
    return smf(tracks)


def judge_ballad():
    """60 s at 84 BPM, six channels of other programs: acoustic bass,
    nylon guitar arpeggios, church organ, choir aahs, flute, vibraphone."""
    q = PPQ
    beats = 84
    w = Walk(31)
    programs = {0: 32, 1: 24, 2: 19, 3: 52, 4: 73, 5: 11}
    parts = {ch: [(0, bytes([0xC0 | ch, prog]))] for ch, prog in programs.items()}
    chords = [(48, 52, 55, 59), (45, 48, 52, 55), (50, 53, 57, 60), (43, 47, 50, 53)]
    for b in range(beats):
        t = b * q
        chord = chords[(b // 4) % 4]
        note(parts[0], 0, t, q - 40, chord[0] - 12, 85)
        for s in range(4):
            note(parts[1], 1, t + s * q // 4, q // 2, chord[(s + b) % 4] + 12, 60 + w.next(25))
        if b % 4 == 0:
            for k in chord:
                note(parts[2], 2, t, 4 * q - 20, k, 50)
                note(parts[3], 3, t, 4 * q - 20, k + 12, 58)
        if b % 2 == 0:
            note(parts[4], 4, t, q + q // 2, 76 + [0, 2, 4, 7, 9, 12][w.next(6)], 80)
        note(parts[5], 5, t + q // 2, q // 2, chord[w.next(4)] + 24, 70)
    tracks = [tempo_track(84)] + [parts[ch] for ch in range(6)]
    return smf(tracks)


def judge_nocturne():
    """60 s at 72 BPM, six channels of programs neither other judging song
    plays: fretless bass, harp arpeggios, string ensemble 2, oboe, marimba
    and a warm pad; a sparse song."""
    q = PPQ
    beats = 72
    w = Walk(47)
    programs = {0: 35, 1: 46, 2: 49, 3: 68, 4: 12, 5: 89}
    parts = {ch: [(0, bytes([0xC0 | ch, prog]))] for ch, prog in programs.items()}
    chords = [(50, 53, 57, 60), (46, 50, 53, 57), (43, 46, 50, 53), (45, 49, 52, 55)]
    for b in range(beats):
        t = b * q
        chord = chords[(b // 4) % 4]
        # fretless bass: a half note on the root every other beat
        if b % 2 == 0:
            note(parts[0], 0, t, 2 * q - 30, chord[0] - 12, 80)
        # harp: eighths up the chord, ringing a beat
        for s in range(2):
            note(parts[1], 1, t + s * q // 2, q, chord[(2 * b + s) % 4] + 12, 55 + w.next(30))
        # strings and the pad: the chord held over each bar
        if b % 4 == 0:
            for k in chord:
                note(parts[2], 2, t, 4 * q - 20, k, 52)
            for k in chord[1:]:
                note(parts[5], 5, t, 4 * q - 20, k + 12, 48)
        # oboe: a line of dotted quarters and quarters every other bar
        if (b // 4) % 2 == 1:
            note(parts[3], 3, t, q - 20 if b % 4 != 3 else q + q // 2, 69 + [0, 2, 3, 5, 7, 8, 10, 12][w.next(8)], 78)
        # marimba: an off-beat note on each second beat
        if b % 2 == 1:
            note(parts[4], 4, t + q // 2, q // 2, chord[w.next(4)] + 24, 65)
    tracks = [tempo_track(72)] + [parts[ch] for ch in range(6)]
    return smf(tracks)


JUDGED = {"mix8": judge_mix8, "ballad": judge_ballad, "nocturne": judge_nocturne}


def main():
    args = sys.argv[1:]
    if len(args) == 4 and args[0] == "--program":
        prog = args[1] if args[1] == "drums" else int(args[1])
        if prog != "drums" and not 0 <= prog <= 127:
            sys.exit("gm_song.py: a program is 0..127 or drums")
        data = program_song(prog, float(args[2]))
        out = args[3]
    elif len(args) == 3 and args[0] == "--judge" and args[1] in JUDGED:
        data = JUDGED[args[1]]()
        out = args[2]
    elif len(args) == 2:
        data = song(float(args[0]))
        out = args[1]
    else:
        sys.exit("usage: gm_song.py SECONDS OUT.mid | --program N|drums SECONDS OUT.mid | --judge mix8|ballad|nocturne OUT.mid")
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
