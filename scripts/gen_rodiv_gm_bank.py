#!/usr/bin/env python3
"""Writes instruments/rodiv_e_gm.tovu: the Rodiv E General MIDI bank.

128 patches "[0]".."[127]" in General MIDI program order, each a `type = synth`
patch of 44 Rodiv E parameters (all but bend, bend range and glide) and zero
to two effect lines (Reverb, Chorus, Drive, Delay). Each family starts from a
template; programs then change what makes them themselves.

Values are the normalised parameter values the instrument reports: the time
parameters map v to seconds as attack 2v^2, decay 3v^2, release 4v^2 (so the
helpers below take seconds).

Run from the repository root:  python3 scripts/gen_rodiv_gm_bank.py
"""
import math
import os
import sys

KEYS = ["wave", "sub", "add", "fm", "cutoff", "reso", "filt env", "partials", "rolloff",
        "odd/even", "fm ratio", "fm index", "detune", "noise", "attack", "decay", "sustain",
        "release", "lfo rate", "lfo cut", "lfo pitch", "fm env", "gain", "filt mode", "pulse",
        "string", "str decay", "str bright", "str pos", "click", "inharm", "damp", "pitch env",
        "pitch time", "key track", "vel cut", "breath", "formant", "vowel", "lfo amp",
        "vib delay", "fenv attack", "fenv decay", "fenv sustain"]

NAMES = """Acoustic Grand Piano|Bright Acoustic Piano|Electric Grand Piano|Honky-tonk Piano|
Electric Piano 1|Electric Piano 2|Harpsichord|Clavinet|Celesta|Glockenspiel|Music Box|Vibraphone|
Marimba|Xylophone|Tubular Bells|Dulcimer|Drawbar Organ|Percussive Organ|Rock Organ|Church Organ|
Reed Organ|Accordion|Harmonica|Tango Accordion|Nylon Guitar|Steel Guitar|Jazz Guitar|Clean Guitar|
Muted Guitar|Overdriven Guitar|Distortion Guitar|Guitar Harmonics|Acoustic Bass|Finger Bass|
Pick Bass|Fretless Bass|Slap Bass 1|Slap Bass 2|Synth Bass 1|Synth Bass 2|Violin|Viola|Cello|
Contrabass|Tremolo Strings|Pizzicato Strings|Orchestral Harp|Timpani|String Ensemble 1|
String Ensemble 2|Synth Strings 1|Synth Strings 2|Choir Aahs|Voice Oohs|Synth Voice|Orchestra Hit|
Trumpet|Trombone|Tuba|Muted Trumpet|French Horn|Brass Section|Synth Brass 1|Synth Brass 2|
Soprano Sax|Alto Sax|Tenor Sax|Baritone Sax|Oboe|English Horn|Bassoon|Clarinet|Piccolo|Flute|
Recorder|Pan Flute|Blown Bottle|Shakuhachi|Whistle|Ocarina|Square Lead|Saw Lead|Calliope Lead|
Chiff Lead|Charang Lead|Voice Lead|Fifths Lead|Bass + Lead|New Age Pad|Warm Pad|Polysynth Pad|
Choir Pad|Bowed Pad|Metallic Pad|Halo Pad|Sweep Pad|Rain FX|Soundtrack FX|Crystal FX|Atmosphere FX|
Brightness FX|Goblins FX|Echoes FX|Sci-Fi FX|Sitar|Banjo|Shamisen|Koto|Kalimba|Bagpipe|Fiddle|
Shanai|Tinkle Bell|Agogo|Steel Drums|Woodblock|Taiko Drum|Melodic Tom|Synth Drum|Reverse Cymbal|
Guitar Fret Noise|Breath Noise|Seashore|Bird Tweet|Telephone Ring|Helicopter|Applause|Gunshot"""
NAMES = [n.strip() for n in NAMES.replace("\n", "").split("|")]
assert len(NAMES) == 128, len(NAMES)


def att(sec): return math.sqrt(sec / 2.0)
def dec(sec): return math.sqrt(sec / 3.0)
def rel(sec): return math.sqrt(sec / 4.0)


# The instrument's own starting point ("Init Saw"), in reported values.
INIT = {
    "wave": 0.66, "sub": 1.0, "add": 0.0, "fm": 0.0, "cutoff": 0.6, "reso": 0.2,
    "filt env": 0.4, "partials": 0.5, "rolloff": 0.5, "odd/even": 0.5, "fm ratio": 0.25,
    "fm index": 0.3, "detune": 0.15, "noise": 0.0, "attack": att(0.005), "decay": dec(0.25),
    "sustain": 0.7, "release": rel(0.25), "lfo rate": 0.3, "lfo cut": 0.0, "lfo pitch": 0.0,
    "fm env": 0.5, "gain": 0.5, "filt mode": 0.0, "pulse": 0.5, "string": 0.0,
    "str decay": 0.5, "str bright": 0.5, "str pos": 0.0, "click": 0.0, "inharm": 0.0,
    "damp": 0.0, "pitch env": 0.5, "pitch time": 0.3, "key track": 0.0, "vel cut": 0.0,
    "breath": 0.0, "formant": 0.0, "vowel": 0.0, "lfo amp": 0.0, "vib delay": 0.0,
    "fenv attack": att(0.005), "fenv decay": dec(0.3), "fenv sustain": 0.3,
}

# FM ratios are quarter steps from 0.5: value = (ratio - 0.5) / 0.25 / 14.
# Tuned percussion takes whole ratios: a ratio of n/2 or n/4 puts the
# sidebands on a common fundamental one or two octaves under the note, and
# the ear (and every tuner) then hears the bell off its key. Their bell
# colour comes from the stretched additive partials instead.
def ratio(r): return (r - 0.5) / 0.25 / 14.0

# Every patch's gain is scaled by this on writing. The family gains above set
# the programs' levels against each other; this sets the bank's level against
# full scale. A General MIDI song plays a dozen parts at once, and at the
# family gains alone its mix summed three to five times above full scale, so
# the master limiter flattened every song by 10 dB or more.
BANK_LEVEL = 0.3

FAMILY = {
    "piano": dict(wave=0.9, sub=0.25, add=0.8, partials=0.6, rolloff=0.55, string=0.7,
                  str_decay=0.55, str_bright=0.6, str_pos=0.25, cutoff=0.62, reso=0.05,
                  filt_env=0.3, attack=att(0.002), decay=dec(2.0), sustain=0.0, release=rel(0.3),
                  damp=0.35, key_track=0.5, vel_cut=0.6, fenv_decay=dec(1.0), fenv_sustain=0.1,
                  detune=0.08, gain=0.55, click=0.05),
    "chromatic": dict(sub=0.0, fm=0.9, fm_ratio=ratio(3.5), fm_index=0.35, fm_env=0.8,
                      cutoff=1.0, filt_env=0.0, attack=att(0.001), decay=dec(1.5), sustain=0.0,
                      release=rel(0.6), gain=0.55, key_track=0.3, vel_cut=0.3),
    "organ": dict(wave=0.2, sub=0.3, add=1.0, partials=0.55, rolloff=0.35, **{"odd/even": 0.55},
                  cutoff=0.85, reso=0.05, filt_env=0.0, attack=att(0.006), decay=dec(0.1),
                  sustain=1.0, release=rel(0.08), detune=0.05, lfo_rate=0.45, gain=0.42),
    "guitar": dict(sub=0.1, wave=0.7, string=1.0, str_decay=0.5, str_bright=0.55, str_pos=0.2,
                   cutoff=0.7, reso=0.1, filt_env=0.2, attack=att(0.001), decay=dec(1.8),
                   sustain=0.0, release=rel(0.2), key_track=0.4, vel_cut=0.4, gain=0.6),
    "bass": dict(wave=0.7, sub=1.0, cutoff=0.35, reso=0.25, filt_env=0.35, attack=att(0.003),
                 decay=dec(0.8), sustain=0.45, release=rel(0.12), detune=0.05,
                 fenv_decay=dec(0.25), fenv_sustain=0.15, key_track=0.3, vel_cut=0.4, gain=0.6),
    "strings": dict(wave=0.62, sub=1.0, detune=0.35, cutoff=0.52, reso=0.1, filt_env=0.15,
                    attack=att(0.18), decay=dec(0.5), sustain=0.85, release=rel(0.45),
                    lfo_rate=0.42, lfo_pitch=0.12, vib_delay=0.45, formant=0.15, vowel=0.3,
                    fenv_attack=att(0.2), gain=0.5, key_track=0.3),
    "ensemble": dict(wave=0.62, sub=1.0, detune=0.55, cutoff=0.5, reso=0.08, filt_env=0.1,
                     attack=att(0.3), decay=dec(0.8), sustain=0.85, release=rel(0.7),
                     lfo_rate=0.25, lfo_pitch=0.06, lfo_cut=0.05, gain=0.5),
    "brass": dict(wave=0.64, sub=1.0, cutoff=0.38, reso=0.15, filt_env=0.45, attack=att(0.03),
                  decay=dec(0.4), sustain=0.8, release=rel(0.15), fenv_attack=att(0.06),
                  fenv_decay=dec(0.4), fenv_sustain=0.35, formant=0.2, vowel=0.0,
                  lfo_rate=0.42, lfo_pitch=0.05, vib_delay=0.5, vel_cut=0.5, detune=0.1,
                  gain=0.5),
    "reed": dict(wave=0.9, pulse=0.35, sub=0.9, cutoff=0.45, reso=0.2, filt_env=0.25,
                 attack=att(0.02), decay=dec(0.3), sustain=0.85, release=rel(0.1), breath=0.12,
                 formant=0.35, vowel=0.6, lfo_rate=0.4, lfo_pitch=0.06, vib_delay=0.5,
                 vel_cut=0.4, detune=0.03, gain=0.5),
    "pipe": dict(wave=0.12, sub=1.0, cutoff=0.55, reso=0.05, filt_env=0.05, attack=att(0.04),
                 decay=dec(0.3), sustain=0.9, release=rel(0.12), breath=0.3, lfo_rate=0.42,
                 lfo_pitch=0.05, vib_delay=0.55, detune=0.02, gain=0.55, click=0.05),
    "lead": dict(wave=1.0, pulse=0.5, sub=1.0, cutoff=0.6, reso=0.3, filt_env=0.3,
                 attack=att(0.004), decay=dec(0.3), sustain=0.8, release=rel(0.15),
                 lfo_rate=0.45, lfo_pitch=0.04, vib_delay=0.4, detune=0.2, gain=0.45),
    "pad": dict(wave=0.62, sub=0.8, add=0.4, detune=0.45, cutoff=0.45, reso=0.15, filt_env=0.2,
                attack=att(0.7), decay=dec(1.5), sustain=0.8, release=rel(1.6),
                fenv_attack=att(0.9), fenv_decay=dec(1.5), lfo_rate=0.15, lfo_cut=0.1,
                gain=0.45),
    "fx": dict(wave=0.5, sub=0.7, add=0.4, fm=0.3, detune=0.4, cutoff=0.55, reso=0.3,
               filt_env=0.3, attack=att(0.3), decay=dec(2.0), sustain=0.6, release=rel(1.8),
               lfo_rate=0.2, lfo_cut=0.25, gain=0.45),
    "ethnic": dict(sub=0.2, wave=0.8, string=1.0, str_decay=0.55, str_bright=0.75, str_pos=0.1,
                   cutoff=0.75, reso=0.2, filt_env=0.2, attack=att(0.001), decay=dec(1.6),
                   sustain=0.0, release=rel(0.3), gain=0.55),
    "percussive": dict(sub=0.0, fm=1.0, fm_ratio=ratio(1.5), fm_index=0.4, fm_env=0.9,
                       cutoff=0.9, filt_env=0.0, attack=att(0.001), decay=dec(0.4), sustain=0.0,
                       release=rel(0.3), pitch_env=0.6, pitch_time=0.2, click=0.2, gain=0.6),
    "sfx": dict(sub=0.3, noise=0.8, wave=0.5, cutoff=0.6, reso=0.3, filt_env=0.2,
                attack=att(0.05), decay=dec(1.0), sustain=0.6, release=rel(0.8), breath=0.5,
                gain=0.5),
}
FAMILY_OF = ["piano", "chromatic", "organ", "guitar", "bass", "strings", "ensemble", "brass",
             "reed", "pipe", "lead", "pad", "fx", "ethnic", "percussive", "sfx"]

P = {}  # program -> overrides
def prog(n, **kw): P[n] = kw

# Piano
prog(0)
prog(1, cutoff=0.72, str_bright=0.75, vel_cut=0.7, gain=0.55)
prog(2, sub=0.15, add=1.0, fm=0.35, fm_ratio=ratio(1.0), fm_index=0.25, cutoff=0.877,
     reso=0.05, filt_env=0.0, string=0.4)
prog(3, detune=0.55, str_bright=0.7, cutoff=0.68)
prog(4, sub=0.0, add=0.5, fm=0.8, fm_ratio=ratio(1.0), fm_index=0.3, fm_env=0.8, string=0.0,
     cutoff=0.75, decay=dec(2.4), sustain=0.15, lfo_amp=0.15, lfo_rate=0.35, damp=0.2)
prog(5, sub=0.0, add=0.3, fm=1.0, fm_ratio=ratio(1.0), fm_index=0.45, fm_env=0.9, string=0.0,
     cutoff=0.85, decay=dec(2.0), sustain=0.1, damp=0.3)
prog(6, wave=1.0, pulse=0.3, sub=0.6, add=0.5, partials=1.0, rolloff=0.3, string=0.8,
     str_bright=0.9, str_pos=0.05, cutoff=0.85, decay=dec(1.2), release=rel(0.15), click=0.15)
prog(7, wave=1.0, pulse=0.2, sub=0.9, add=0.0, string=0.6, str_bright=0.85, cutoff=0.45,
     reso=0.45, filt_env=0.55, fenv_decay=dec(0.2), filt_mode=0.0, decay=dec(0.9),
     sustain=0.15, release=rel(0.08))
# Chromatic percussion
prog(8, fm_ratio=ratio(4.0), fm_index=0.25, decay=dec(1.2), add=0.4, partials=0.1)
prog(9, fm_ratio=ratio(4.0), fm_index=0.35, decay=dec(1.8), release=rel(1.0), gain=0.5)
prog(10, fm_ratio=ratio(3.0), fm_index=0.2, decay=dec(1.4), add=0.3, partials=0.0)
prog(11, fm_ratio=ratio(4.0), fm_index=0.15, decay=dec(2.5), release=rel(1.2), lfo_amp=0.3,
     lfo_rate=0.35, add=0.6, partials=0.1)
prog(12, fm_ratio=ratio(4.0), fm_index=0.1, decay=dec(0.5), release=rel(0.3), add=0.8,
     partials=0.1, inharm=0.3, click=0.1, gain=0.48)
prog(13, fm_ratio=ratio(4.0), fm_index=0.2, decay=dec(0.3), release=rel(0.2), click=0.25,
     add=0.5, partials=0.2, inharm=0.4)
prog(14, fm_ratio=ratio(3.0), fm_index=0.45, decay=dec(3.0), release=rel(2.0), add=0.6,
     partials=0.5, inharm=0.5, damp=0.3, gain=0.5)
prog(15, sub=0.0, fm=0.0, string=1.0, str_decay=0.6, str_bright=0.8, str_pos=0.15, add=0.3,
     partials=0.4, decay=dec(2.0), detune=0.3)
# Organ
prog(16)
prog(17, click=0.3, partials=0.7, decay=dec(0.4), sustain=0.75, **{"odd/even": 0.65})
prog(18, wave=0.75, sub=0.6, lfo_amp=0.2, lfo_rate=0.55, cutoff=0.7, partials=0.8)
prog(19, partials=1.0, rolloff=0.25, attack=att(0.08), release=rel(0.9), add=1.0, sub=0.5,
     wave=0.4, gain=0.4)
prog(20, wave=0.95, pulse=0.4, add=0.5, sub=0.8, cutoff=0.55, breath=0.1, formant=0.2,
     attack=att(0.04))
prog(21, wave=0.95, pulse=0.35, add=0.2, sub=1.0, detune=0.4, formant=0.3, vowel=0.2,
     lfo_amp=0.1, lfo_rate=0.4, attack=att(0.03))
prog(22, wave=0.95, pulse=0.25, add=0.0, sub=1.0, cutoff=0.5, breath=0.25, formant=0.4,
     vowel=0.55, lfo_pitch=0.08, lfo_rate=0.45, vib_delay=0.4, attack=att(0.03))
prog(23, wave=0.95, pulse=0.4, add=0.2, sub=1.0, detune=0.6, formant=0.3, vowel=0.35,
     lfo_amp=0.15, lfo_rate=0.45, attack=att(0.03))
# Guitar
prog(24, str_bright=0.35, cutoff=0.6, str_pos=0.3)
prog(25, str_bright=0.7, str_pos=0.12, detune=0.2, sub=0.15)
prog(26, str_bright=0.3, cutoff=0.45, str_decay=0.45, sub=0.2, wave=0.3)
prog(27, str_bright=0.6, cutoff=0.68, str_decay=0.55)
prog(28, str_decay=0.15, decay=dec(0.25), cutoff=0.45, str_bright=0.35, release=rel(0.05))
prog(29, wave=0.75, sub=1.0, string=0.6, cutoff=0.55, reso=0.25, sustain=0.6, decay=dec(1.5),
     release=rel(0.2), str_decay=0.7)
prog(30, wave=0.8, sub=1.0, string=0.5, cutoff=0.5, reso=0.3, sustain=0.7, decay=dec(1.5),
     detune=0.3, release=rel(0.2), str_decay=0.75)
prog(31, sub=0.0, string=0.5, add=0.8, partials=0.0, fm=0.4, fm_ratio=ratio(2.0),
     fm_index=0.1, cutoff=0.9, str_pos=0.5, decay=dec(2.5), gain=0.46)
# Bass
prog(32, sub=0.2, string=1.0, str_decay=0.45, str_bright=0.3, cutoff=0.3, sustain=0.0,
     decay=dec(1.5), wave=0.3)
prog(33, sub=0.7, string=0.6, str_bright=0.4, cutoff=0.33, wave=0.5, sustain=0.3)
prog(34, sub=0.7, string=0.7, str_bright=0.7, click=0.2, cutoff=0.42, wave=0.62, sustain=0.3)
prog(35, sub=1.0, wave=0.35, cutoff=0.3, filt_env=0.1, attack=att(0.02), sustain=0.7,
     lfo_pitch=0.02, lfo_rate=0.4, vib_delay=0.5)
prog(36, sub=0.8, string=0.7, str_bright=0.9, click=0.35, cutoff=0.5, reso=0.3,
     filt_env=0.5, fenv_decay=dec(0.12), sustain=0.2, wave=0.66)
prog(37, sub=0.8, string=0.6, str_bright=0.95, click=0.4, cutoff=0.55, reso=0.35,
     filt_env=0.55, fenv_decay=dec(0.1), sustain=0.15, wave=0.75)
prog(38, wave=0.66, cutoff=0.3, reso=0.55, filt_env=0.55, fenv_decay=dec(0.2), sustain=0.7,
     detune=0.2)
prog(39, wave=0.9, pulse=0.3, cutoff=0.28, reso=0.65, filt_env=0.6, fenv_decay=dec(0.15),
     sustain=0.6, detune=0.3, fm=0.2, fm_ratio=ratio(1.0), fm_index=0.2)
# Strings
prog(40, attack=att(0.08), cutoff=0.58, lfo_pitch=0.14, formant=0.2, vowel=0.45, detune=0.1)
prog(41, attack=att(0.1), cutoff=0.52, lfo_pitch=0.12, formant=0.2, vowel=0.35, detune=0.1)
prog(42, attack=att(0.12), cutoff=0.46, lfo_pitch=0.1, formant=0.2, vowel=0.15, detune=0.1)
prog(43, attack=att(0.15), cutoff=0.38, lfo_pitch=0.08, formant=0.15, vowel=0.1, detune=0.1)
prog(44, lfo_amp=0.6, lfo_rate=0.55, lfo_pitch=0.04, attack=att(0.08), vib_delay=0.0)
prog(45, wave=0.62, sub=0.5, string=1.0, str_decay=0.3, str_bright=0.5, attack=att(0.002),
     decay=dec(0.5), sustain=0.0, release=rel(0.15), lfo_pitch=0.0, formant=0.0)
prog(46, wave=0.2, sub=0.2, string=1.0, str_decay=0.65, str_bright=0.45, str_pos=0.35,
     attack=att(0.002), decay=dec(2.5), sustain=0.0, release=rel(0.8), lfo_pitch=0.0,
     formant=0.0, cutoff=0.65)
prog(47, wave=0.0, sub=0.6, fm=0.5, fm_ratio=ratio(1.5), fm_index=0.2, noise=0.15,
     pitch_env=0.58, pitch_time=0.25, attack=att(0.001), decay=dec(1.2), sustain=0.0,
     release=rel(0.6), cutoff=0.4, lfo_pitch=0.0, formant=0.0, click=0.3)
# Ensemble
prog(48)
prog(49, attack=att(0.5), detune=0.45, cutoff=0.45)
prog(50, wave=0.66, detune=0.6, cutoff=0.55, reso=0.2, filt_env=0.2, attack=att(0.2),
     lfo_cut=0.1)
# Its detuned oscillator 0.5 (about 10 cents) under the chorus: at 0.7 the
# pair's beating pulled the note sharp.
prog(51, wave=0.9, pulse=0.4, detune=0.5, cutoff=0.5, attack=att(0.35), lfo_cut=0.15)
prog(52, wave=0.66, sub=0.9, formant=0.85, vowel=0.0, breath=0.15, attack=att(0.35),
     cutoff=0.6, lfo_pitch=0.05, lfo_rate=0.4, gain=0.36)
prog(53, wave=0.4, sub=0.9, formant=0.85, vowel=1.0, breath=0.12, attack=att(0.3), cutoff=0.5,
     lfo_pitch=0.05, lfo_rate=0.4, gain=0.4)
prog(54, wave=0.66, sub=0.9, formant=0.7, vowel=0.25, detune=0.4, attack=att(0.15),
     cutoff=0.58, lfo_pitch=0.06, lfo_rate=0.45)
prog(55, wave=0.7, sub=1.0, add=0.6, fm=0.5, fm_ratio=ratio(2.0), fm_index=0.4, noise=0.2,
     attack=att(0.001), decay=dec(0.5), sustain=0.0, release=rel(0.3), cutoff=0.75,
     filt_env=0.3, fenv_decay=dec(0.2), detune=0.5, click=0.3)
# Brass
prog(56, cutoff=0.42, filt_env=0.5, formant=0.25, vowel=0.05)
prog(57, cutoff=0.34, filt_env=0.45, formant=0.25, vowel=0.6, attack=att(0.05))
prog(58, cutoff=0.26, filt_env=0.35, formant=0.2, vowel=0.8, attack=att(0.06), detune=0.05)
prog(59, cutoff=0.36, filt_env=0.25, formant=0.55, vowel=0.5, reso=0.3, gain=0.41)
prog(60, wave=0.5, cutoff=0.3, filt_env=0.3, formant=0.3, vowel=0.75, attack=att(0.08),
     release=rel(0.3))
prog(61, detune=0.35, cutoff=0.45, filt_env=0.5, attack=att(0.04))
prog(62, wave=0.66, detune=0.3, cutoff=0.35, reso=0.35, filt_env=0.6, formant=0.0,
     fenv_attack=att(0.08), fenv_decay=dec(0.6))
prog(63, wave=0.85, pulse=0.3, detune=0.45, cutoff=0.4, reso=0.3, filt_env=0.5, formant=0.0,
     fenv_attack=att(0.15))
# Reed
prog(64, pulse=0.3, cutoff=0.55, vowel=0.55, formant=0.35)
prog(65, pulse=0.35, cutoff=0.5, vowel=0.45, formant=0.4)
prog(66, pulse=0.4, cutoff=0.42, vowel=0.8, formant=0.4, breath=0.18)
prog(67, pulse=0.45, cutoff=0.35, vowel=0.9, formant=0.4, breath=0.2, detune=0.05)
prog(68, pulse=0.2, cutoff=0.5, vowel=0.55, formant=0.55, breath=0.08, reso=0.3)
prog(69, pulse=0.25, cutoff=0.42, vowel=0.65, formant=0.5, breath=0.08)
prog(70, pulse=0.3, cutoff=0.32, vowel=0.85, formant=0.5, breath=0.06)
prog(71, pulse=0.5, wave=0.95, cutoff=0.42, formant=0.3, vowel=0.55, breath=0.12,
     add=0.6, partials=0.35, **{"odd/even": 1.0})
# Pipe
prog(72, cutoff=0.7, breath=0.25, lfo_pitch=0.06)
prog(73, breath=0.3)
prog(74, wave=0.2, breath=0.22, cutoff=0.5, lfo_pitch=0.0)
prog(75, wave=0.08, breath=0.45, cutoff=0.5, attack=att(0.06), lfo_pitch=0.03)
prog(76, wave=0.02, breath=0.6, noise=0.05, cutoff=0.45, attack=att(0.08), lfo_pitch=0.0)
prog(77, wave=0.1, breath=0.5, cutoff=0.48, attack=att(0.07), pitch_env=0.47, pitch_time=0.3,
     lfo_pitch=0.1)
prog(78, wave=0.0, breath=0.08, cutoff=0.75, lfo_pitch=0.1, lfo_rate=0.5, vib_delay=0.2)
prog(79, wave=0.0, breath=0.12, cutoff=0.55, attack=att(0.03))
# Lead
prog(80, wave=1.0, pulse=0.5, cutoff=0.58, reso=0.25)
prog(81, wave=0.66, cutoff=0.62, reso=0.3, detune=0.3)
prog(82, wave=0.3, add=0.6, partials=0.3, breath=0.2, cutoff=0.55, lfo_pitch=0.08)
prog(83, wave=0.66, click=0.5, noise=0.1, cutoff=0.55, filt_env=0.5, fenv_decay=dec(0.08))
prog(84, wave=0.8, sub=1.0, string=0.3, cutoff=0.55, reso=0.45, detune=0.35)
prog(85, wave=0.66, formant=0.6, vowel=0.3, cutoff=0.6, breath=0.1)
prog(86, wave=0.66, detune=1.0, cutoff=0.55, add=0.5, partials=0.15, rolloff=0.1)
prog(87, wave=0.66, sub=1.0, cutoff=0.42, reso=0.4, filt_env=0.45, key_track=0.2, detune=0.25)
# Pad
prog(88, add=0.7, partials=0.6, fm=0.3, fm_ratio=ratio(2.0), fm_index=0.15, cutoff=0.55)
prog(89, wave=0.66, cutoff=0.38, detune=0.35, lfo_cut=0.05)
prog(90, wave=0.8, pulse=0.3, detune=0.55, cutoff=0.5, filt_env=0.35, attack=att(0.15))
prog(91, formant=0.8, vowel=0.05, breath=0.15, cutoff=0.55, add=0.2)
prog(92, wave=0.62, cutoff=0.42, lfo_cut=0.15, lfo_amp=0.1, breath=0.1, formant=0.25)
prog(93, fm=0.6, fm_ratio=ratio(3.5), fm_index=0.35, add=0.5, partials=0.7, inharm=0.4,
     cutoff=0.62, sub=0.4)
prog(94, formant=0.55, vowel=0.55, add=0.6, detune=0.5, cutoff=0.6, attack=att(1.0))
prog(95, cutoff=0.25, reso=0.45, filt_env=0.55, fenv_attack=att(1.5), fenv_decay=dec(2.0),
     fenv_sustain=0.2, lfo_cut=0.2)
# Synth effects
prog(96, sub=0.2, fm=0.6, fm_ratio=ratio(3.5), fm_index=0.4, noise=0.5, breath=0.4,
     attack=att(0.01), decay=dec(1.5), sustain=0.2)
prog(97, add=0.7, detune=0.5, lfo_cut=0.1, cutoff=0.45)
prog(98, sub=0.0, fm=0.9, fm_ratio=ratio(3.0), fm_index=0.3, add=0.5, partials=0.3,
     attack=att(0.002), decay=dec(2.0), sustain=0.3, cutoff=0.9)
prog(99, fm=0.5, fm_ratio=ratio(2.5), fm_index=0.3, breath=0.3, attack=att(0.1))
prog(100, sub=0.5, fm=0.8, fm_ratio=ratio(4.0), fm_index=0.35, cutoff=0.85, attack=att(0.01),
      sustain=0.4)
prog(101, formant=0.7, vowel=0.75, lfo_cut=0.3, lfo_rate=0.1, cutoff=0.35, reso=0.5)
prog(102, sub=0.6, fm=0.4, fm_ratio=ratio(2.0), fm_index=0.2, attack=att(0.02), decay=dec(1.0),
      sustain=0.3, cutoff=0.6)
prog(103, sub=0.6, fm=0.6, fm_ratio=ratio(1.25), fm_index=0.5, lfo_pitch=0.2, lfo_rate=0.2,
      cutoff=0.5, reso=0.5)
# Ethnic
# A stiff string, but not so stiff that its bright upper partials,
# stretched a semitone and more, pull the note sharp.
prog(104, str_bright=0.95, str_pos=0.02, add=0.4, partials=0.8, inharm=0.08, formant=0.2,
      vowel=0.6)
prog(105, str_decay=0.35, str_bright=0.9, click=0.2, decay=dec(0.9))
prog(106, str_decay=0.4, str_bright=0.85, click=0.3, str_pos=0.05, decay=dec(1.0))
prog(107, str_decay=0.5, str_bright=0.7, str_pos=0.2, pitch_env=0.52, pitch_time=0.1)
prog(108, sub=0.0, string=0.0, fm=0.9, fm_ratio=ratio(3.0), fm_index=0.15, add=0.5,
      partials=0.05, decay=dec(1.0), release=rel(0.4), cutoff=0.7, click=0.1)
prog(109, string=0.0, sub=1.0, wave=0.9, pulse=0.35, cutoff=0.5, reso=0.25, sustain=1.0,
      decay=dec(0.1), attack=att(0.02), release=rel(0.1), formant=0.4, vowel=0.55,
      breath=0.1, detune=0.5)
prog(110, string=0.2, sub=1.0, wave=0.66, cutoff=0.55, sustain=0.85, decay=dec(0.3),
      attack=att(0.04), release=rel(0.2), lfo_pitch=0.12, lfo_rate=0.45, vib_delay=0.3,
      formant=0.25, vowel=0.4)
prog(111, string=0.0, sub=1.0, wave=0.95, pulse=0.25, cutoff=0.55, sustain=0.85,
      decay=dec(0.3), attack=att(0.02), release=rel(0.1), formant=0.55, vowel=0.45,
      lfo_pitch=0.08, lfo_rate=0.45)
# Percussive
prog(112, fm_ratio=ratio(4.0), fm_index=0.3, pitch_env=0.5, decay=dec(1.2), click=0.05)
prog(113, fm_ratio=ratio(3.0), fm_index=0.35, pitch_env=0.5, decay=dec(0.3), click=0.15)
prog(114, fm_ratio=ratio(2.0), fm_index=0.25, add=0.6, partials=0.3, inharm=0.3,
      pitch_env=0.5, decay=dec(0.8))
prog(115, fm=0.6, fm_ratio=ratio(4.0), fm_index=0.25, click=0.6, decay=dec(0.08),
      release=rel(0.05), pitch_env=0.5)
prog(116, fm=0.5, sub=0.8, wave=0.0, noise=0.1, fm_ratio=ratio(1.0), fm_index=0.15,
      pitch_env=0.62, pitch_time=0.3, click=0.5, decay=dec(0.9), cutoff=0.35)
prog(117, fm=0.5, sub=0.8, wave=0.0, fm_ratio=ratio(1.5), fm_index=0.1, pitch_env=0.6,
      pitch_time=0.25, click=0.3, decay=dec(0.6), cutoff=0.5)
prog(118, fm=0.3, sub=1.0, wave=0.3, pitch_env=0.66, pitch_time=0.2, click=0.25,
      decay=dec(0.5), cutoff=0.6)
prog(119, fm=0.0, sub=0.6, noise=1.0, wave=0.5, attack=att(1.2), decay=dec(0.2), sustain=1.0,
      release=rel(0.05), cutoff=0.8, filt_mode=1.0, click=0.0, breath=0.6, pitch_env=0.5)
# Sound effects
prog(120, sub=0.2, string=0.8, str_decay=0.15, str_bright=1.0, noise=0.6, attack=att(0.002),
      decay=dec(0.2), sustain=0.0, cutoff=0.7, filt_mode=1.0, breath=0.3)
prog(121, sub=0.0, noise=0.0, breath=1.0, attack=att(0.08), sustain=0.8, cutoff=0.75)
prog(122, sub=0.4, noise=1.0, breath=0.8, lfo_amp=0.8, lfo_rate=0.01, lfo_cut=0.4,
      attack=att(1.5), release=rel(2.0), cutoff=0.5)
prog(123, sub=1.0, noise=0.0, wave=0.0, breath=0.0, lfo_pitch=0.6, lfo_rate=0.9,
      pitch_env=0.6, pitch_time=0.15, attack=att(0.01), decay=dec(0.3), sustain=0.5,
      cutoff=0.9)
prog(124, sub=1.0, noise=0.0, wave=1.0, pulse=0.5, breath=0.0, fm=0.5, fm_ratio=ratio(1.25),
      fm_index=0.3, lfo_amp=1.0, lfo_rate=0.85, attack=att(0.005), sustain=1.0, cutoff=0.7)
prog(125, sub=0.6, noise=1.0, wave=0.66, lfo_amp=1.0, lfo_rate=0.7, lfo_cut=0.3,
      cutoff=0.35, reso=0.4, attack=att(0.5), sustain=1.0, release=rel(1.0), breath=0.3)
prog(126, sub=0.0, noise=0.0, breath=1.0, click=0.6, lfo_amp=0.6, lfo_rate=1.0,
      attack=att(0.3), sustain=1.0, release=rel(1.5), cutoff=0.8)
prog(127, sub=0.5, noise=1.0, wave=0.66, click=1.0, breath=0.6, attack=att(0.001),
      decay=dec(0.5), sustain=0.0, release=rel(0.3), cutoff=0.6, pitch_env=0.7,
      pitch_time=0.15, filt_env=0.6, fenv_decay=dec(0.2))

# Effect lines. Counts: Reverb 117, Chorus 44, Drive 6, Delay 6; 53 patches with
# two lines, 67 with one, 8 with none.
DRY = {32, 33, 34, 36, 37, 38, 115, 127}            # punchy basses and hits stay dry
DRIVE = {29, 30, 18, 84, 87, 39}                      # overdriven guitars, rock organ, growl
DELAY = {80, 81, 102, 98, 123, 96}                    # leads and echoing effects
CHORUS = ({4, 5, 2, 16, 17, 19, 24, 25, 26, 27, 35, 40, 41, 42, 44, 48, 49, 50, 51, 52, 53, 54,
           88, 89, 90, 91, 92, 93, 94, 95, 97, 99, 100, 101, 21, 23, 11, 62, 82, 85, 86,
           84, 98, 102})  # the last three pair with Drive or Delay and take no reverb


def fx_lines(n, fam):
    lines = []
    big = fam in ("pad", "fx", "ensemble", "strings") or n in (14, 19, 46, 52, 53)
    if n in DRIVE:
        amount = 0.7 if n in (30, 87) else 0.5
        lines.append(("Drive", [("amount", amount), ("mix", 0.8)]))
    if n in CHORUS:
        lines.append(("Chorus", [("mix", 0.35 if fam != "pad" else 0.45),
                                 ("rate", 0.2 if fam != "organ" else 0.55), ("depth", 0.5)]))
    if n in DELAY:
        lines.append(("Delay", [("time", 0.375 if fam == "lead" else 0.5),
                                ("feedback", 0.35), ("mix", 0.22)]))
    if n not in DRY and len(lines) < 2:
        lines.append(("Reverb", [("mix", 0.35 if big else 0.2), ("size", 0.8 if big else 0.55),
                                 ("damp", 0.4)]))
    return lines


def fmt(v):
    return "%.3f" % (float(v) + 0.0)


def write_patch(name, params, fx):
    # The instrument's canonical written form (parameters packed on lines of
    # at most 88 bytes, no blank at a line's end).
    out = ["# Tovu Rodiv E patch \u2014 edit freely; load from the Instrument tab",
           'name = "%s"' % name, "type = synth"]
    line = ""
    for key, value in params:
        piece = key.replace(" ", "_") + "=" + fmt(value) + " "
        if line and len(line) + len(piece) > 88:
            out.append(line.rstrip(" "))
            line = ""
        line += piece
    if line:
        out.append(line.rstrip(" "))
    for fname, fparams in fx:
        out.append("fx " + fname.replace(" ", "_") +
                   "".join(" %s=%s" % (k.replace(" ", "_"), fmt(v)) for k, v in fparams))
    return "\n".join(out) + "\n"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    sections = []
    counts = {"Reverb": 0, "Chorus": 0, "Drive": 0, "Delay": 0}
    per = {0: 0, 1: 0, 2: 0}
    for n in range(128):
        fam = FAMILY_OF[n // 8]
        values = dict(INIT)
        for src in (FAMILY[fam], P.get(n, {})):
            for k, v in src.items():
                key = k.replace("_", " ")
                if key not in values:
                    sys.exit("program %d: unknown key %s" % (n, k))
                values[key] = min(1.0, max(0.0, v))
        values["gain"] *= BANK_LEVEL
        fx = fx_lines(n, fam)
        per[len(fx)] += 1
        for f, _ in fx:
            counts[f] += 1
        sections.append("[%d]\n" % n + write_patch(NAMES[n], [(k, values[k]) for k in KEYS], fx))
    text = "".join(sections)
    path = os.path.join(root, "instruments", "rodiv_e_gm.tovu")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    print("wrote %s: %d bytes; effects %s; patches by effect lines %s" %
          (path, len(text.encode("utf-8")), counts, per))


if __name__ == "__main__":
    main()
