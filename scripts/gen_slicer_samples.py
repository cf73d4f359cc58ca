#!/usr/bin/env python3
"""Writes the fourteen audio files that the slicer's built-in kits cut.

    python3 scripts/gen_slicer_samples.py SAMPLES_FOLDER

The drum breaks, the chord stabs, the effect hits and the sung hook are
synthesised here from sines, saws, seeded noise and vowel formants (standard
library only), so the same script always writes the same bytes and the files
carry no licence question. The spoken shouts, the ad-lib and the phrase are
voiced by espeak-ng (run with an argument list, never through a shell) and
then shaped here: gain, drive, an octave down for the demon. Without
espeak-ng they are built from formant vowel bursts instead, one per word, so
the kits still cut into words.

Files are 16-bit stereo WAV at 44,100 Hz below SAMPLES_FOLDER, in the folders
and under the names the kits give ("Breaks/break_amenish_170bpm.wav", ...);
the tempo written in a break's name is the tempo it is played at.
"""
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100
TWO_PI = 2.0 * math.pi


def write_wav(path, left, right=None, peak=0.89):
    right = left if right is None else right
    top = max(max(abs(s) for s in left), max(abs(s) for s in right)) or 1.0
    g = peak / top
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = bytearray()
    for a, b in zip(left, right):
        frames += struct.pack("<hh", int(round(max(-1.0, min(1.0, a * g)) * 32767)),
                              int(round(max(-1.0, min(1.0, b * g)) * 32767)))
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


def mix_into(buf, sound, at, gain=1.0):
    start = int(at)
    for i, s in enumerate(sound):
        j = start + i
        if j >= len(buf):
            break
        buf[j] += gain * s


def lowpass(x, hz):
    a = 1.0 - math.exp(-TWO_PI * hz / RATE)
    y, out = 0.0, []
    for s in x:
        y += a * (s - y)
        out.append(y)
    return out


# --- drums -----------------------------------------------------------------

def kick(rng, length=0.35):
    n = int(length * RATE)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        f = 48 + 110 * math.exp(-t * 28)
        phase += TWO_PI * f / RATE
        out.append(math.sin(phase) * math.exp(-t * 9) + (rng.uniform(-1, 1) * 0.3 * math.exp(-t * 300)))
    return out


def snare(rng, length=0.25, level=1.0):
    n = int(length * RATE)
    noise = lowpass([rng.uniform(-1, 1) for _ in range(n)], 6000)
    out = []
    for i in range(n):
        t = i / RATE
        body = math.sin(TWO_PI * 185 * t) * math.exp(-t * 30)
        out.append(level * (0.6 * body + noise[i] * math.exp(-t * 18)))
    return out


def hat(rng, length=0.06, level=0.35):
    n = int(length * RATE)
    prev, out = 0.0, []
    for i in range(n):
        s = rng.uniform(-1, 1)
        out.append(level * (s - prev) * math.exp(-i / RATE * 70))
        prev = s
    return out


def ride(rng, length=0.45, level=0.25):
    n = int(length * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        metal = sum(math.sin(TWO_PI * f * t) for f in (3120, 4410, 5230, 6870)) * 0.25
        out.append(level * (metal + 0.5 * rng.uniform(-1, 1)) * math.exp(-t * 9))
    return out


def drum_break(bpm, bars, pattern, seed):
    """pattern: 16 steps a bar of strings over "k" kick, "s" snare, "g" ghost
    snare, "h" hat, "r" ride."""
    rng = random.Random(seed)
    step = 60.0 / bpm / 4 * RATE
    n = int(bars * 16 * step)
    buf = [0.0] * n
    sounds = {"k": kick(rng), "s": snare(rng), "g": snare(rng, 0.12, 0.3), "h": hat(rng), "r": ride(rng)}
    for bar in range(bars):
        for i, hits in enumerate(pattern):
            for h in hits:
                mix_into(buf, sounds[h], (bar * 16 + i) * step, 1.0 if h != "h" else 0.8)
    return buf


# --- tones -----------------------------------------------------------------

def saw_chord(midis, length, seed):
    rng = random.Random(seed)
    n = int(length * RATE)
    out = [0.0] * n
    for m in midis:
        for detune in (-0.08, 0.08):
            f = 440.0 * 2 ** ((m - 69 + detune) / 12)
            ph = rng.random()
            for i in range(n):
                ph += f / RATE
                ph -= math.floor(ph)
                out[i] += 2 * ph - 1
    env = [math.exp(-i / RATE * 6) * min(1.0, i / 80.0) for i in range(n)]
    return lowpass([s * e for s, e in zip(out, env)], 2500)


VOWELS = {  # the first three formants, Hz
    "a": (800, 1150, 2900), "o": (450, 800, 2830), "e": (400, 2000, 2550), "i": (300, 2300, 3000),
    "u": (325, 700, 2530), "ah": (700, 1220, 2600),
}


def sung_vowel(vowel, midi, length, vibrato=5.5, breath=0.0, seed=0):
    """A glottal-pulse source through three formant resonators."""
    rng = random.Random(seed)
    n = int(length * RATE)
    f0 = 440.0 * 2 ** ((midi - 69) / 12)
    formants = VOWELS[vowel]
    states = [[0.0, 0.0] for _ in formants]
    coefs = []
    for fc in formants:
        bw = 80 + fc * 0.06
        r = math.exp(-math.pi * bw / RATE)
        coefs.append((2 * r * math.cos(TWO_PI * fc / RATE), -r * r, 1 - r))
    ph, out = 0.0, []
    for i in range(n):
        t = i / RATE
        f = f0 * 2 ** (0.25 * math.sin(TWO_PI * vibrato * t) * min(1.0, t * 3) / 12)
        ph += f / RATE
        ph -= math.floor(ph)
        src = (1.0 - 2 * ph) ** 3 + breath * rng.uniform(-1, 1)
        y = 0.0
        for (a1, a2, g), st in zip(coefs, states):
            v = g * src + a1 * st[0] + a2 * st[1]
            st[1], st[0] = st[0], v
            y += v
        env = min(1.0, t / 0.03) * min(1.0, (length - t) / 0.06)
        out.append(y * env)
    return out


# --- voices ----------------------------------------------------------------

def espeak(text, voice="en-us", pitch=50, speed=160, gap=None):
    exe = shutil.which("espeak-ng")
    if not exe:
        return None
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "v.wav")
        args = [exe, "-v", voice, "-p", str(pitch), "-s", str(speed), "-w", path]
        if gap:
            args += ["-g", str(gap)]
        args.append(text)
        if subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            return None
        with wave.open(path, "rb") as w:
            rate, width, raw = w.getframerate(), w.getsampwidth(), w.readframes(w.getnframes())
    if width != 2 or not raw:
        return None
    mono = [s / 32768.0 for s in struct.unpack("<%dh" % (len(raw) // 2), raw)]
    return resample(mono, rate / RATE)


def resample(x, step):
    """Reads x every `step` samples (step < 1 slows it down and lowers it)."""
    out, pos = [], 0.0
    while pos < len(x) - 1:
        i = int(pos)
        u = pos - i
        out.append(x[i] + (x[i + 1] - x[i]) * u)
        pos += step
    return out


def drive(x, amount):
    return [math.tanh(amount * s) for s in x]


def word_bursts(words, midi, seed, spacing=0.32):
    """Stand-in voice: one short vowel per word, a gap between them."""
    out = []
    vowels = ["o", "a", "e", "ah", "u", "i"]
    for k, _ in enumerate(words):
        out += sung_vowel(vowels[k % len(vowels)], midi, 0.22, vibrato=0, breath=0.4, seed=seed + k)
        out += [0.0] * int((spacing - 0.22) * RATE)
    return out


def voice(text, seed, **kw):
    said = espeak(text, **kw)
    if said is None:
        said = word_bursts(text.split(), 50 if kw.get("pitch", 50) < 40 else 57, seed)
    return [0.0] * int(0.05 * RATE) + said + [0.0] * int(0.2 * RATE)


# --- the kits ----------------------------------------------------------------

AMEN = ["kh", "h", "kh", "h", "sh", "h", "gh", "kh", "gh", "kh", "kh", "h", "sh", "h", "gh", "h"]
AMEN = [s.replace("h", "r") if i % 2 else s for i, s in enumerate(AMEN)]
FUNKY = ["kh", "h", "gh", "kh", "sh", "h", "gh", "h", "h", "kh", "gh", "h", "sh", "h", "gh", "kh"]
BOOMBAP = ["kh", "", "h", "g", "sh", "", "h", "k", "", "kh", "h", "", "sh", "", "h", "g"]


def stabs():
    progression = [(57, 60, 64), (53, 57, 60), (48, 52, 55), (55, 59, 62),
                   (57, 60, 64), (50, 53, 57), (52, 55, 59), (57, 60, 64)]
    buf = [0.0] * int(8 * 0.5 * RATE + 0.6 * RATE)
    for k, chord in enumerate(progression):
        mix_into(buf, saw_chord(chord, 0.45, 40 + k), k * 0.5 * RATE)
    return buf


def fx_hits():
    rng = random.Random(77)
    buf = [0.0] * int(6 * 1.8 * RATE)
    n = int(1.6 * RATE)
    impact = lowpass([rng.uniform(-1, 1) * math.exp(-i / RATE * 3) for i in range(n)], 900)
    impact = [s + math.sin(TWO_PI * 45 * i / RATE) * math.exp(-i / RATE * 2.5) for i, s in enumerate(impact)]
    ph, sub = 0.0, []
    for i in range(n):
        t = i / RATE
        ph += TWO_PI * (90 * math.exp(-t * 1.5) + 30) / RATE
        sub.append(math.sin(ph) * math.exp(-t * 1.2))
    tail = lowpass([rng.uniform(-1, 1) * math.exp(-i / RATE * 4) for i in range(n)], 4000)
    ph, laser = 0.0, []
    for i in range(int(0.5 * RATE)):
        t = i / RATE
        ph += TWO_PI * (3000 * math.exp(-t * 9) + 200) / RATE
        laser.append((1 if math.sin(ph) > 0 else -1) * 0.5 * math.exp(-t * 5))
    glitch = []
    for k in range(12):
        f = rng.choice([220, 440, 880, 1760, 110])
        glitch += [0.6 * math.sin(TWO_PI * f * i / RATE) for i in range(int(0.04 * RATE))] + [0.0] * int(0.01 * RATE)
    boom = lowpass(impact, 300)
    for k, hit in enumerate([impact, sub, tail, laser, glitch, boom]):
        mix_into(buf, hit, k * 1.8 * RATE)
    return buf


def sung_hook():
    beat = 60.0 / 128
    notes = [("o", 69, 1), ("ah", 72, 1), ("e", 76, 2), ("o", 74, 1), ("ah", 72, 1), ("e", 69, 2)]
    out = []
    for k, (v, m, beats) in enumerate(notes):
        out += sung_vowel(v, m, beats * beat * 0.92, breath=0.05, seed=k)
        out += [0.0] * int(beats * beat * 0.08 * RATE)
    return out


def main():
    root = sys.argv[1]
    kits = {
        "Breaks/break_amenish_170bpm.wav": lambda: drum_break(170, 2, AMEN, 1),
        "Breaks/break_funky_140bpm.wav": lambda: drum_break(140, 2, FUNKY, 2),
        "Breaks/break_boombap_90bpm.wav": lambda: lowpass(drum_break(90, 2, BOOMBAP, 3), 7000),
        "Stabs/stabs_razuv_minor_chords.wav": stabs,
        "FX/fx_hits_cinema.wav": fx_hits,
        "Vocal Phrases/sung_hook_aria_128bpm.wav": sung_hook,
        "Vocal Phrases/phrase_feel_narr_1.wav":
            lambda: voice("Can you feel it? Can you feel the bass?", 10, voice="en-us", pitch=55, speed=140, gap=8),
        "Shouts/MC/yo_roll_mc_1.wav":
            lambda: drive(voice("yo, yo, yo yo yo yo", 20, voice="en-us", pitch=35, speed=170, gap=6), 3),
        "Shouts/MC/hands_up_explicit_mc_1.wav":
            lambda: drive(voice("Put your hands the fuck up!", 30, voice="en-us", pitch=35, speed=150, gap=5), 3),
        "Shouts/MC/hands_up_clean_mc_1.wav":
            lambda: drive(voice("Put your hands the heck up!", 40, voice="en-us", pitch=35, speed=150, gap=5), 3),
        "Shouts/Female MC/make_some_noise_fem_1.wav":
            lambda: drive(voice("Make some noise!", 50, voice="en-us+f3", pitch=70, speed=150, gap=6), 2),
        "Shouts/Ad-Libs/yeah_adlib_1.wav":
            lambda: drive(voice("yeah", 60, voice="en-us", pitch=10, speed=110), 2),
        "Shouts/Raspy/three_two_one_rasp_1.wav":
            lambda: drive(voice("Three, two, one!", 70, voice="en-us+croak", pitch=40, speed=130, gap=10), 6),
        "Shouts/Demon/put_your_hands_up_demon.wav":
            lambda: drive(resample(voice("put your hands up", 80, voice="en-us", pitch=30, speed=150, gap=5), 0.5), 5),
    }
    for name, make in kits.items():
        write_wav(os.path.join(root, name), make())


if __name__ == "__main__":
    main()
