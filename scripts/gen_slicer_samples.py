#!/usr/bin/env python3
"""Writes the spoken recordings of the slicer's built-in kits.

    python3 scripts/gen_slicer_samples.py SAMPLES_FOLDER

The shouts, the ad-lib and the spoken phrase are voiced by espeak-ng (run
with an argument list, never through a shell) and then shaped here: gain,
drive, an octave down for the demon. Without espeak-ng they are built from
formant vowel bursts instead, one per word, so the kits still cut into
words. The breaks, stabs, effect hits and sung hook are rendered through the
workstation's own instruments by tovu_kit_samples (src/app/kitgen).

Files are 16-bit stereo WAV at 44,100 Hz below SAMPLES_FOLDER, in the folders
and under the names the kits give ("Shouts/MC/yo_roll_mc_1.wav", ...).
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


def main():
    root = sys.argv[1]
    kits = {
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
