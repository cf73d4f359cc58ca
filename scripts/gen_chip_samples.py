#!/usr/bin/env python3
"""Writes the Chip instrument's eight sample sounds as WAV files.

    python3 scripts/gen_chip_samples.py OUTPUT_FOLDER

Every sound is synthesised here from sines, plucked-string delay lines and
seeded noise (standard library only), so the files carry no licence question
and the same script always writes the same bytes. They are 16-bit mono at
32,000 Hz, the rate of the 16-bit consoles' sample chips.

The Chip plays a folder sample at its own pitch at the key "sroot" names: key
60 (C4) by default, key 36 (C2) for the slap bass preset. The sustained
sounds (strings, choir, brass, flute, voice) loop over the whole file, so
they are steady from their first sample to their last and every partial
completes a whole number of cycles in the file's one second: their pitches
are whole numbers of hertz (262 Hz for C4, a few cents sharp of 261.63 Hz),
their vibratos run at whole numbers of hertz and their noise is filtered
circularly. The envelope of the instrument gives them their attack and
release. The orchestra hit, the slap bass and the steel drum are one-shots
with attacks and decays of their own.

The build runs this script and writes the files into the run folder's
instruments/Chip/samples; the Chip lists that folder when it starts.
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 32000
LOOP = RATE  # one second: every looped partial has a whole number of cycles
TWO_PI = 2.0 * math.pi
C4 = 262  # whole hertz so that the loops close


def write_wav(path, samples, peak=0.89):
    """Normalises to `peak` and writes 16-bit mono PCM."""
    top = max(abs(s) for s in samples) or 1.0
    scale = peak / top
    frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s * scale)) * 32767))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def add_partial(out, freq, amp, phase=0.0, vib_rate=0, vib_depth=0.0, env=None):
    """Adds amp*sin(2 pi f t + phase + pm(t)) where pm is a sine phase
    modulation of vib_rate Hz whose peak frequency swing is vib_depth * freq
    (a vibrato that scales with the partial, as in a real voice)."""
    if freq >= RATE * 0.45 or amp == 0.0:
        return
    n = len(out)
    w = TWO_PI * freq / RATE
    beta = vib_depth * freq / vib_rate if vib_rate else 0.0
    wv = TWO_PI * vib_rate / RATE
    for i in range(n):
        a = amp if env is None else amp * env[i]
        out[i] += a * math.sin(w * i + phase + beta * math.sin(wv * i))


def formant_gain(freq, formants):
    """Spectral envelope of a vowel: a sum of resonance peaks (centre, width,
    gain) over a gentle tilt."""
    g = 0.0
    for centre, width, gain in formants:
        x = (freq - centre) / width
        g += gain / (1.0 + x * x)
    return g


def circular_noise(rng, n, smooth):
    """White noise through a one-pole low-pass, filtered twice round the
    buffer so that its end meets its start."""
    raw = [rng.uniform(-1.0, 1.0) for _ in range(n)]
    y = 0.0
    out = [0.0] * n
    for rnd in range(2):
        for i in range(n):
            y += (raw[i] - y) * smooth
            if rnd == 1:
                out[i] = y
    return out


def band_noise(rng, n, centre, q):
    """Circular band-pass noise (a two-pole resonator run twice round)."""
    raw = [rng.uniform(-1.0, 1.0) for _ in range(n)]
    r = math.exp(-math.pi * centre / q / RATE)
    c = 2.0 * r * math.cos(TWO_PI * centre / RATE)
    y1 = y2 = 0.0
    out = [0.0] * n
    for rnd in range(2):
        for i in range(n):
            y = (1.0 - r) * raw[i] + c * y1 - r * r * y2
            y2, y1 = y1, y
            if rnd == 1:
                out[i] = y
    return out


def strings(rng):
    """A section of bowed strings: six players spread a few cents around C4,
    each a bright harmonic series with a slow vibrato of its own."""
    out = [0.0] * LOOP
    players = [(C4 - 1, 5, 0.0035), (C4, 6, 0.003), (C4 + 1, 5, 0.004),
               (C4, 4, 0.0025), (C4 - 1, 6, 0.003), (C4 + 1, 4, 0.0035)]
    for freq, vib, depth in players:
        for h in range(1, 28):
            # A bowed string's saw-like series, rolled off above 3 kHz by
            # the body and the 16-bit chip's filtering.
            amp = (1.0 / h) / (1.0 + (h * freq / 3000.0) ** 2)
            add_partial(out, freq * h, amp, rng.uniform(0, TWO_PI), vib, depth)
    air = circular_noise(rng, LOOP, 0.25)
    return [s + 0.01 * a for s, a in zip(out, air)]


AH_CHOIR = [(700, 130, 1.0), (1220, 150, 0.5), (2600, 250, 0.22), (3300, 300, 0.08)]
AH_SOLO = [(800, 90, 1.0), (1150, 110, 0.55), (2900, 200, 0.3), (3900, 260, 0.1)]


def choir(rng):
    """An "aah" choir: eight voices on C4 and C5, each a glottal harmonic
    series shaped by the formants of the open vowel, with breath."""
    out = [0.0] * LOOP
    voices = [(C4 - 1, 5), (C4, 6), (C4 + 1, 5), (C4, 4), (2 * C4 - 1, 6), (2 * C4, 5),
              (2 * C4 + 1, 4), (2 * C4, 6)]
    for freq, vib in voices:
        for h in range(1, 40):
            f = freq * h
            if f > 5000:
                break
            amp = h ** -1.3 * formant_gain(f, AH_CHOIR)
            add_partial(out, f, amp, rng.uniform(0, TWO_PI), vib, 0.004)
    breath = band_noise(rng, LOOP, 1200.0, 1.5)
    return [s + 0.006 * b for s, b in zip(out, breath)]


def voice_ah(rng):
    """One sung "ah" on C4: a glottal series through the formants of a
    soprano's open vowel, with a clear vibrato."""
    out = [0.0] * LOOP
    for h in range(1, 40):
        f = C4 * h
        if f > 6000:
            break
        amp = h ** -1.2 * formant_gain(f, AH_SOLO)
        add_partial(out, f, amp, 0.3 * h, 5, 0.012)
    breath = band_noise(rng, LOOP, 3000.0, 2.0)
    return [s + 0.004 * b for s, b in zip(out, breath)]


def brass(rng):
    """A brass section on C4: four players of a bright, strong harmonic
    series with a peak around 1.2 kHz and a little growl."""
    out = [0.0] * LOOP
    for freq, vib in [(C4, 5), (C4 - 1, 4), (C4 + 1, 5), (C4, 6)]:
        for h in range(1, 30):
            f = freq * h
            amp = h ** -0.5 * (0.4 + formant_gain(f, [(1200, 500, 1.0)])) / (1.0 + (f / 4000.0) ** 3)
            add_partial(out, f, amp, rng.uniform(0, TWO_PI), vib, 0.002)
    # The growl: a faint second-order distortion of the sum.
    top = max(abs(s) for s in out)
    return [s + 0.15 * (s / top) ** 2 * top for s in out]


def flute(rng):
    """A flute on C4: a nearly pure fundamental, weak overtones and a good
    deal of breath around the note and above it."""
    out = [0.0] * LOOP
    for h, amp in [(1, 1.0), (2, 0.22), (3, 0.09), (4, 0.03), (5, 0.015)]:
        add_partial(out, C4 * h, amp, 0.0, 5, 0.004)
    chiff = band_noise(rng, LOOP, float(C4), 6.0)
    hiss = band_noise(rng, LOOP, 2500.0, 1.2)
    ctop = max(abs(x) for x in chiff)
    htop = max(abs(x) for x in hiss)
    return [s + 0.08 * c / ctop + 0.05 * h / htop for s, c, h in zip(out, chiff, hiss)]


def orchestra_hit(rng):
    """The orchestral stab: strings, brass and timpani struck together on
    a C major chord over three octaves, with a noise crack at the start."""
    n = int(1.3 * RATE)
    out = [0.0] * n
    env = [min(1.0, i / (0.004 * RATE)) * math.exp(-i / (0.22 * RATE)) for i in range(n)]
    chord = [130.81, 164.81, 196.0, 261.63, 329.63, 392.0, 523.25]
    for k, root in enumerate(chord):
        for detune in (-0.003, 0.0, 0.003):
            freq = root * (1.0 + detune)
            for h in range(1, 24):
                amp = (1.0 / h) / (1.0 + (h * freq / 2500.0) ** 2)
                add_partial(out, freq * h, amp, rng.uniform(0, TWO_PI), env=env)
    # The timpani under it: a low C with a falling pitch.
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = 65.41 * (1.0 + 0.08 * math.exp(-t / 0.05))
        phase += TWO_PI * f / RATE
        out[i] += 3.0 * math.sin(phase) * math.exp(-t / 0.35) * min(1.0, i / 40.0)
    crack = [rng.uniform(-1.0, 1.0) * math.exp(-i / (0.012 * RATE)) for i in range(n)]
    return [s + 2.0 * c for s, c in zip(out, crack)]


def slap_bass(rng):
    """A slapped electric bass string on C2: a plucked delay line excited by
    a sharp thumb strike, bright at first and darkening, with the snap of
    the string on the frets."""
    freq = 65.41
    n = int(1.4 * RATE)
    period = RATE / freq
    length = int(period)
    frac = period - length
    # A narrow, hard strike near the bridge: rich in upper partials.
    line = [0.0] * length
    for i in range(length):
        x = i / length
        line[i] = (1.0 - abs(2.0 * x - 1.0)) ** 3 + 0.25 * rng.uniform(-1.0, 1.0)
    mean = sum(line) / length
    line = [v - mean for v in line]
    out = [0.0] * n
    pos = 0
    last = 0.0
    ap = 0.0  # allpass state for the fractional part of the period
    coef = (1.0 - frac) / (1.0 + frac)
    for i in range(n):
        t = i / RATE
        cur = line[pos]
        nxt = line[(pos + 1) % length]
        # Loss filter: bright at first, darker as the note rings.
        bright = 0.5 + 0.45 * math.exp(-t / 0.12)
        y = bright * cur + (1.0 - bright) * nxt
        y = 0.993 * y
        y_ap = coef * (y - ap) + last
        ap, last = y_ap, y
        line[pos] = y_ap
        pos = (pos + 1) % length
        out[i] = cur
    # The snap: a short high click and a burst of fret buzz.
    for i in range(int(0.03 * RATE)):
        t = i / RATE
        out[i] += 0.9 * math.sin(TWO_PI * 2200.0 * t) * math.exp(-t / 0.004)
        out[i] += 0.3 * rng.uniform(-1.0, 1.0) * math.exp(-t / 0.008)
    fade = int(0.05 * RATE)
    for i in range(fade):
        out[n - 1 - i] *= i / fade
    return out


def steel_drum(rng):
    """A steel pan note on C4: the tuned fundamental, octave and twelfth
    of a hammered pan with their own decays, a slightly sharp upper mode
    and the stick's knock."""
    n = int(1.6 * RATE)
    out = [0.0] * n
    modes = [(1.0, 1.0, 0.9, 0.004), (2.0, 0.7, 0.55, 0.004), (3.0, 0.35, 0.35, 0.006),
             (4.02, 0.18, 0.2, 0.008), (5.1, 0.08, 0.12, 0.01)]
    for ratio, amp, decay, rise in modes:
        env = [min(1.0, i / (rise * RATE)) * math.exp(-i / (decay * RATE)) for i in range(n)]
        add_partial(out, 261.63 * ratio, amp, 0.0, env=env)
    for i in range(int(0.01 * RATE)):
        out[i] += 0.4 * rng.uniform(-1.0, 1.0) * math.exp(-i / (0.002 * RATE))
    return out


SOUNDS = [
    ("snes_strings.wav", strings),
    ("snes_choir.wav", choir),
    ("orchestra_hit.wav", orchestra_hit),
    ("slap_bass.wav", slap_bass),
    ("steel_drum.wav", steel_drum),
    ("snes_brass.wav", brass),
    ("snes_flute.wav", flute),
    ("voice_ah.wav", voice_ah),
]


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: gen_chip_samples.py OUTPUT_FOLDER\n")
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for index, (name, make) in enumerate(SOUNDS):
        rng = random.Random(1309 + index)
        write_wav(os.path.join(folder, name), make(rng))
    return 0


if __name__ == "__main__":
    sys.exit(main())
