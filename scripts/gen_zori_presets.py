#!/usr/bin/env python3
"""Writes the Zori factory preset text and the Zori patch files.

Outputs (deterministic; run from anywhere, commit the results; an argument
names another root to write under):
  src/daw/inst/nova_presets_text.cpp   the preset text built into the program
  src/daw/inst/nova_presets.txt        the same text as a file (CRLF line ends)
  instruments/Zori/Zori_<Name>.tovu    one patch file per preset (type nova)

The sound of a preset is authored as text lines: a template per family
holds the shared sound and usage notes, and each preset names its base and
changes a few lines. Values go through the same layout the instrument uses
(mirrored below) so that the patch files carry the exact normalised values.
"""
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

# --- the parameter layout, mirrored from the instrument -----------------------------
TABLES = ["Basic Shapes", "Saw Stack", "Pulse Width", "Mirror Saw", "Harmonic Sweep", "Odd Harmonics",
          "Even Harmonics", "Sine Partials", "Saw Octaves", "Hollow Saw", "Sync Saw", "Sync Sine",
          "Sync Square", "Vowel AEIOU", "Talk Box", "Yoi", "Choir Ah", "Zarad Formant", "Riddim Square",
          "Neuro Grind", "Screech", "Wub Sweep", "FM 1:1", "FM 2:1", "FM 3:2", "FM Feedback", "FM Bass",
          "Metallic", "Bell Partials", "Glass", "Spectral Noise", "Chip Pulse", "4-bit Ramp", "Bitcrush Saw",
          "Digital Steps", "Fold Sine", "Fold Saw", "Tanh Drive", "Asym Drive", "Dirty Square",
          "Organ Drawbars", "Additive Pad", "Brass Swell", "Pluck Decay", "Phase Distort", "Reso Saw",
          "Comb Saw", "Formant Pulse", "User"]
OCTAVES = ["-4", "-3", "-2", "-1", "0", "+1", "+2", "+3", "+4"]
SUB_SHAPES = ["sine", "triangle", "square", "saw"]
SUB_OCTAVES = ["-2", "-1", "0"]
ROUTES = ["f1", "f2", "f1+f2", "dry"]
NOISE_TYPES = ["white", "pink", "brown", "crackle", "digital", "metallic"]
FILTER_TYPES = ["lp 12", "lp 24", "hp 12", "hp 24", "bp 12", "bp 24", "notch", "ladder", "diode", "comb +",
                "comb -", "flange", "phaser", "formant"]
WARPS = ["off", "sync", "bend+", "bend-", "pwm", "asym", "mirror", "remap", "quantize", "crush", "fold", "fm",
         "pm", "am", "rm"]
FM_SOURCES = ["a", "b", "c", "sub", "noise"]
LFO_SHAPES = ["sine", "triangle", "saw up", "saw down", "square", "pulse", "s&h", "smooth", "custom"]
DIVISIONS = ["8 bar", "4 bar", "2 bar", "1 bar", "1/2", "1/2D", "1/2T", "1/4", "1/4D", "1/4T", "1/8", "1/8D",
             "1/8T", "1/16", "1/16D", "1/16T", "1/32", "1/32T"]
SOURCES = ["-", "e1", "e2", "e3", "e4", "l1", "l2", "l3", "l4", "r1", "r2", "vel", "note", "press", "timbre",
           "wheel", "gate", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"]
FX = [("dist", [("mode", 0), ("drive", 0.3), ("bias", 0), ("freq", 0.6), ("q", 0.2), ("out", 0.5)]),
      ("flt", [("cut", 0.7), ("res", 0.2), ("drive", 0)]),
      ("flg", [("rate", 0.2), ("depth", 0.6), ("fb", 0.6), ("delay", 0.3)]),
      ("phs", [("rate", 0.25), ("depth", 0.7), ("fb", 0.5), ("center", 0.45), ("stages", 0.5)]),
      ("hyp", [("voices", 0.5), ("detune", 0.4), ("rate", 0.3), ("spread", 0.8)]),
      ("cho", [("rate", 0.25), ("depth", 0.5)]),
      ("ott", [("depth", 0.5), ("time", 0.3), ("up", 0.6), ("down", 0.8), ("stages", 0), ("gain", 0.5),
               ("low", 0.5), ("high", 0.5)]),
      ("cmp", [("thresh", 0.6), ("ratio", 0.25), ("attack", 0.1), ("release", 0.2), ("gain", 0.55)]),
      ("eq", [("low", 0.5), ("mid", 0.5), ("high", 0.5)]),
      ("dly", [("time", 0.4), ("sync", 1), ("div", 10 / 17), ("fb", 0.35), ("pp", 1), ("lo", 0.15), ("hi", 0.7)]),
      ("rev", [("size", 0.5), ("decay", 0.4), ("damp", 0.4), ("plate", 0), ("lo", 0.3)]),
      ("img", [("width", 0.5), ("mono", 0.35)])]
NO_DEST = {"q", "lo", "low", "mid", "out", "time", "high", "mono", "bias", "stages"}


def f32(x):
    import struct
    return struct.unpack("f", struct.pack("f", x))[0]


def build_layout():
    params = []  # (name, kind, choices, default)  kind: c, ch, t
    dests = ["pitch", "a pitch", "b pitch", "c pitch", "amp"]

    def add(name, kind, default, choices=None, dest=False):
        params.append((name, kind, choices, default))
        if dest:
            dests.append(name)

    def ch(name, choices, idx):
        add(name, "ch", idx / (len(choices) - 1), choices)

    for o, (tab, fm) in zip("abc", [(0, 1), (1, 0), (4, 0)]):
        add(o + " on", "t", 1.0 if o == "a" else 0.0)
        ch(o + " table", TABLES, tab)
        add(o + " pos", "c", 0, dest=True)
        ch(o + " oct", OCTAVES, 4)
        add(o + " semi", "c", 0.5)
        for s, d, dd in [("fine", 0.5, True), ("level", 0.75, True), ("pan", 0.5, True), ("phase", 0, True),
                         ("rand", 1, False), ("uni", 0, False), ("det", 0.25, True), ("blend", 0.75, True),
                         ("width", 0.8, True), ("curve", 0.2, False)]:
            add(o + " " + s, "c", d, dest=dd)
        ch(o + " w1 type", WARPS, 0)
        add(o + " w1 amt", "c", 0, dest=True)
        ch(o + " w2 type", WARPS, 0)
        add(o + " w2 amt", "c", 0, dest=True)
        ch(o + " fm src", FM_SOURCES, fm)
        ch(o + " route", ROUTES, 0)
    add("sub on", "t", 0)
    ch("sub shape", SUB_SHAPES, 0)
    ch("sub oct", SUB_OCTAVES, 1)
    add("sub level", "c", 0.6, dest=True)
    add("sub pan", "c", 0.5, dest=True)
    ch("sub route", ROUTES, 3)
    add("noise on", "t", 0)
    ch("noise type", NOISE_TYPES, 0)
    add("noise level", "c", 0.3, dest=True)
    add("noise pan", "c", 0.5, dest=True)
    add("noise color", "c", 0.6, dest=True)
    add("noise track", "c", 0)
    ch("noise route", ROUTES, 0)
    for f in ("f1", "f2"):
        add(f + " on", "t", 1.0 if f == "f1" else 0.0)
        ch(f + " type", FILTER_TYPES, 1)
        for s, d, dd in [("cut", 1.0, True), ("res", 0.1, True), ("drive", 0, True), ("key", 0, False),
                         ("fat", 0, True), ("var", 0.5, True), ("mix", 1.0, True)]:
            add(f + " " + s, "c", d, dest=dd)
    ch("f route", ["serial", "parallel"], 0)
    for e in range(1, 5):
        p = "e%d " % e
        for s, d, dd in [("a", 0.05, True), ("h", 0, False), ("d", 0.5, True), ("s", 1.0 if e == 1 else 0.0, True),
                         ("r", 0.35, True), ("ac", 0.4, False), ("dc", 0.75, False), ("rc", 0.75, False)]:
            add(p + s, "c", d, dest=dd)
    for l in range(1, 5):
        p = "l%d " % l
        ch(p + "shape", LFO_SHAPES, 0)
        add(p + "rate", "c", 0.5, dest=True)
        add(p + "sync", "t", 1)
        ch(p + "div", DIVISIONS, 10)
        ch(p + "mode", ["trig", "free", "env"], 0)
        for s, d in [("rise", 0), ("delay", 0), ("phase", 0), ("smooth", 0.5)]:
            add(p + s, "c", d)
        for k, d in enumerate([0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25]):
            add(p + "p%d" % (k + 1), "c", d)
    for r in (1, 2):
        p = "r%d " % r
        add(p + "rate", "c", 0.5, dest=True)
        add(p + "sync", "t", 1)
        ch(p + "div", DIVISIONS, 13)
        add(p + "smooth", "c", 0.2)
        ch(p + "mode", ["step", "note"], 0)
    add("voices", "c", 7 / 15)
    ch("voice mode", ["poly", "mono", "legato"], 0)
    add("porta", "c", 0, dest=True)
    ch("porta mode", ["always", "legato"], 0)
    add("porta rate", "t", 0)
    for s, d in [("porta curve", 0.5), ("bend range", 1 / 24), ("bend", 0.5), ("wheel", 0), ("vel amp", 0.5),
                 ("level", 0.7)]:
        add(s, "c", d)
    for m in range(1, 9):
        add("m%d" % m, "c", 0)
    for i, (label, plist) in enumerate(FX):
        add(label + " on", "t", 0)
        add(label + " mix", "c", 1.0, dest=True)
        add(label + " pos", "c", i / 11)
        for name, d in plist:
            full = label + " " + name
            if label == "flt":
                add(full, "c", d, dest=True)
            elif label == "dist" and name == "mode":
                ch(full, ["tube", "soft", "hard", "diode", "fold", "sine fold", "downsample", "crush", "asym"], 0)
            elif (label == "dly" and name in ("sync", "pp")) or (label == "rev" and name == "plate"):
                add(full, "t", 1.0 if d > 0.5 else 0.0)
            elif label == "dly" and name == "div":
                ch(full, DIVISIONS, 10)
            else:
                add(full, "c", d, dest=name not in NO_DEST)
    ch("dist filt", ["off", "pre lp", "pre bp", "pre hp", "post lp", "post bp", "post hp"], 0)
    ch("flt type", ["lp", "bp", "hp", "notch"], 0)
    for s in range(1, 33):
        p = "x%d " % s
        ch(p + "src", SOURCES, 0)
        add(p + "dst", "ch", 0.0, dests)
        add(p + "amt", "c", 0.5)
        add(p + "bi", "t", 0)
        add(p + "crv", "c", 0.5)
        ch(p + "aux", SOURCES, 0)
    assert len(params) == 508 and len(dests) == 121, (len(params), len(dests))
    return params, dests


PARAMS, DESTS = build_layout()
INDEX = {p[0]: i for i, p in enumerate(PARAMS)}


def value_of_text(name, text):
    _, kind, choices, _ = PARAMS[INDEX[name]]
    text = text.strip()
    if kind == "ch":
        for i, c in enumerate(choices):
            if c.lower() == text.lower():
                return i / (len(choices) - 1) if len(choices) > 1 else 0.0
    try:
        return min(max(float(text), 0.0), 1.0)
    except ValueError:
        pass
    if kind == "t":
        if text in ("on", "yes", "true"):
            return 1.0
        if text in ("no", "off", "false"):
            return 0.0
    raise SystemExit("bad value %r for %r" % (text, name))


# --- the authored sound -------------------------------------------------------------------
USAGE_KEYS = {"cat", "desc", "role", "family", "genres", "style", "play", "macros", "notes", "pattern", "mix",
              "auto", "switch", "range", "base", "mod"}

BASS_FX = ["dist on = on", "ott on = on", "ott depth = 0.45", "ott mix = 0.6", "eq on = on", "eq low = 0.55",
           "img on = on", "img width = 0.45", "img mono = 0.55"]

TEMPLATES = [
    ("_bass", [
        "cat = Bass", "role = bass", "voice mode = mono", "porta = 0.12", "porta mode = legato",
        "genres = dubstep, riddim, drum and bass, bass house, edm",
        "play = One note at a time in the low octave; leave room between hits for the kick.",
        "macros = Open | Growl | Grit | Space | Sub | Tone | Rate | Width",
        "notes = M1 opens the filter and wavetable, M2 adds the growl, M3 the grit, M4 reverb and delay, M5 the sub.",
        "mix = Keep the sub mono below 120 Hz; duck it under the kick; a gentle low cut on the top layer.",
        "a table = Saw Stack", "a uni = 0.07", "a det = 0.12",
        "sub on = on", "sub shape = sine", "sub oct = 0", "sub level = 0.55", "sub route = dry",
        "f1 type = lp 24", "f1 cut = 0.55", "f1 res = 0.25", "f1 key = 0.5",
        "e1 a = 0.02", "e1 d = 0.5", "e1 s = 0.9", "e1 r = 0.3",
        "e2 a = 0.05", "e2 d = 0.45", "e2 s = 0.2",
        "mod = m1 > f1 cut: 0.45", "mod = m1 > a pos: 0.5", "mod = m3 > dist drive: 0.6",
        "mod = m4 > rev mix: 0.5", "mod = m5 > sub level: 0.4",
        "rev mix = 0.05", "rev on = on", "dist drive = 0.35", "dist mix = 0.6",
    ] + BASS_FX),
    ("_growl", [
        "base = _bass", "family = growl", "range = E1-E2", "style = stab8", "switch = growl",
        "genres = dubstep, riddim, melodic dubstep, hyperpop, future bass, bass house",
        "play = Short stabs on 1/8 notes; hold for a moving growl; slide between roots.",
        "pattern = x-x-x--x x-xx-x-- on 1/8 notes, rests on the kick",
        "auto = m1 rise/high/low; m2 low/wob8/low",
        "a table = Zarad Formant", "a uni = 0.13", "a det = 0.1",
        "b on = on", "b table = Wub Sweep", "b oct = +1", "b level = 0.4",
        "f1 type = formant", "f1 cut = 0.45", "f1 res = 0.55", "f1 mix = 0.85",
        "l1 shape = sine", "l1 sync = on", "l1 div = 1/8",
        "mod = l1 > a pos: 0.55", "mod = l1 > f1 cut: 0.35", "mod = m2 > f1 var: 0.4",
        "dist mode = tube", "dist drive = 0.5",
    ]),
    ("_riddim", [
        "base = _growl", "family = riddim", "range = E1-G2", "style = stab16", "switch = riddim",
        "genres = riddim, dubstep, bass house",
        "play = Repeated 1/16 stabs on one note; keep the rhythm stiff and leave gaps.",
        "pattern = xxx-xx-x on 1/16 notes, one root per bar",
        "auto = m1 rise/high/mid; m7 low/step16/low",
        "a table = Riddim Square", "a uni = 0.0", "b table = Hollow Saw",
        "f1 type = lp 24", "f1 cut = 0.5", "f1 res = 0.45",
        "l1 shape = square", "l1 div = 1/16", "l1 smooth = 0.2",
        "dist mode = hard", "dist drive = 0.55",
    ]),
    ("_colour", [
        "base = _bass", "family = colour", "range = A1-C3", "style = chords", "voice mode = poly", "voices = 0.4",
        "genres = colour bass, future bass, melodic dubstep, hyperpop",
        "play = Chords of three or four notes in the low-mid register; let the pitch glide between chords.",
        "switch = colour",
        "a table = Saw Stack", "a uni = 0.35", "a det = 0.22", "a width = 0.9",
        "b on = on", "b table = Additive Pad", "b level = 0.5",
        "f1 type = lp 12", "f1 cut = 0.62", "f1 res = 0.2", "sub level = 0.3",
        "hyp on = on", "hyp mix = 0.35", "cho on = on", "cho mix = 0.3",
    ]),
    ("_reese", [
        "base = _bass", "family = reese", "range = C1-C2", "style = held", "switch = reese",
        "genres = drum and bass, neurofunk, breakbeat, dubstep",
        "play = Long held notes that move slowly; let the detune do the motion.",
        "pattern = one note a bar, tied across the bar line",
        "auto = m1 rise/high/low; m2 low/mid/low",
        "a table = Saw Stack", "a uni = 0.2", "a det = 0.3", "a width = 0.6",
        "b on = on", "b table = Saw Stack", "b fine = 0.56", "b level = 0.6",
        "f1 type = lp 24", "f1 cut = 0.5", "f1 res = 0.3",
        "l1 sync = on", "l1 div = 1 bar", "mod = l1 > f1 cut: 0.2",
        "phs on = on", "phs mix = 0.35",
    ]),
    ("_neuro", [
        "base = _reese", "family = neuro", "range = C1-C2", "style = stab16", "switch = neuro",
        "genres = neurofunk, drum and bass, breakbeat",
        "play = Tight 1/16 edits on one note; change the macro on every hit.",
        "pattern = x-xx-x-x on 1/16 notes, edits on the offbeats",
        "auto = m1 rise/step16/low; m2 low/wob16/low",
        "a table = Neuro Grind", "a w1 type = fm", "a w1 amt = 0.25", "a fm src = b",
        "f1 type = comb +", "f1 cut = 0.55", "f1 res = 0.5", "f1 mix = 0.6",
        "dist mode = asym", "dist drive = 0.6",
    ]),
    ("_sub", [
        "base = _bass", "family = sub", "range = C1-C2", "style = held", "switch = ",
        "genres = trap, drum and bass, dubstep, house, future bass, edm",
        "play = Follow the root notes; one note at a time, long enough to carry the low end.",
        "macros = Tone | Drive | - | - | - | - | - | -",
        "notes = M1 adds harmonics so the sub reads on small speakers, M2 drives it.",
        "auto = m1 low/mid/low",
        "a table = Basic Shapes", "a pos = 0", "a uni = 0", "b on = off",
        "sub on = off", "f1 cut = 0.4", "f1 res = 0.05", "dist on = off", "ott on = off", "rev on = off",
        "img width = 0", "img mono = 1",
    ]),
    ("_lead", [
        "cat = Lead", "role = lead", "range = C4-C6", "style = held", "voice mode = legato", "porta = 0.15",
        "genres = edm, trance, future bass, big room, hyperpop, melodic dubstep",
        "play = Single melody lines; legato notes glide, detached notes restart.",
        "macros = Open | Motion | Grit | Space | Body | Tone | Rate | Width",
        "notes = M1 opens the filter, M2 adds vibrato and motion, M4 delay and reverb.",
        "auto = m1 rise/high/mid; m4 mid/low/high",
        "mix = Sits above the chords; cut below 200 Hz and make room around 2-4 kHz.",
        "a table = Saw Stack", "a pos = 1", "a uni = 0.33", "a det = 0.25",
        "f1 type = lp 24", "f1 cut = 0.75", "f1 res = 0.2", "f1 key = 0.5",
        "e1 a = 0.08", "e1 d = 0.6", "e1 s = 0.85", "e1 r = 0.45",
        "l1 sync = off", "l1 rate = 0.55", "l1 delay = 0.3", "l1 rise = 0.3",
        "mod = m1 > f1 cut: 0.3", "mod = m2 > pitch: 0.01", "mod = m4 > dly mix: 0.5",
        "dly on = on", "dly mix = 0.18", "rev on = on", "rev mix = 0.15",
        "eq on = on", "eq low = 0.35",
    ]),
    ("_chord", [
        "cat = Chords", "role = chord", "family = chord", "range = C3-C5", "style = chords", "voice mode = poly",
        "genres = future bass, house, edm, melodic dubstep, garage, trance",
        "play = Three- and four-note chords; short stabs or held swells.",
        "macros = Open | Motion | Grit | Space | Body | Tone | Rate | Width",
        "notes = M1 opens the filter, M4 adds space.",
        "auto = m1 rise/high/mid",
        "mix = Duck under the kick; cut below 150 Hz.",
        "a table = Saw Stack", "a uni = 0.4", "a det = 0.25",
        "b on = on", "b table = Additive Pad", "b level = 0.45",
        "f1 type = lp 12", "f1 cut = 0.68", "f1 res = 0.15",
        "e1 a = 0.1", "e1 d = 0.55", "e1 s = 0.7", "e1 r = 0.5",
        "mod = m1 > f1 cut: 0.3", "mod = m4 > rev mix: 0.4",
        "rev on = on", "rev mix = 0.2", "cho on = on", "cho mix = 0.3", "eq on = on", "eq low = 0.35",
    ]),
    ("_pluck", [
        "cat = Pluck", "role = pluck", "family = pluck", "range = C4-C6", "style = pluck", "voice mode = poly",
        "genres = future bass, tropical house, house, pop, edm, trance, garage",
        "play = Short notes and arpeggios on 1/8 or 1/16 notes.",
        "macros = Decay | Tone | Grit | Space | Body | - | - | Width",
        "notes = M1 lengthens the decay, M2 brightens, M4 adds delay and reverb.",
        "pattern = 1/16 arpeggio over the chord tones",
        "auto = m4 mid/low/high",
        "mix = Cut below 250 Hz; a touch of delay sits it behind the lead.",
        "a table = Pluck Decay", "a uni = 0.13", "a det = 0.15",
        "f1 type = lp 12", "f1 cut = 0.5", "f1 res = 0.25", "f1 key = 0.6",
        "e1 a = 0.0", "e1 d = 0.5", "e1 s = 0.0", "e1 r = 0.4",
        "e2 a = 0.0", "e2 d = 0.45", "e2 s = 0.0",
        "mod = e2 > f1 cut: 0.3", "mod = m1 > e1 d: 0.3", "mod = m2 > f1 cut: 0.2", "mod = m4 > dly mix: 0.4",
        "dly on = on", "dly mix = 0.2", "dly div = 1/8D", "rev on = on", "rev mix = 0.15",
    ]),
    ("_pad", [
        "cat = Pad", "role = pad", "family = pad", "range = C3-C5", "style = held", "voice mode = poly",
        "voices = 0.6",
        "genres = ambient, future bass, melodic dubstep, drum and bass, dubstep, trance, lofi, cinematic",
        "play = Long chords that change slowly; overlap them.",
        "macros = Open | Motion | - | Space | - | Tone | Rate | Width",
        "notes = M1 opens the filter, M2 speeds the motion, M4 deepens the reverb.",
        "auto = m1 rise/high/low",
        "mix = Duck hard under the kick (about 12 dB); cut below 200 Hz.",
        "a table = Additive Pad", "a uni = 0.4", "a det = 0.2", "b on = on", "b table = Choir Ah",
        "b level = 0.45", "f1 type = lp 12", "f1 cut = 0.58", "f1 res = 0.15",
        "e1 a = 0.7", "e1 d = 0.7", "e1 s = 0.85", "e1 r = 0.75",
        "l1 sync = off", "l1 rate = 0.25", "mod = l1 > a pos: 0.3", "mod = m1 > f1 cut: 0.3",
        "mod = m4 > rev decay: 0.3",
        "rev on = on", "rev mix = 0.4", "rev size = 0.75", "rev decay = 0.6", "cho on = on", "cho mix = 0.35",
    ]),
    ("_fx", [
        "cat = FX", "role = fx", "family = riser", "range = C3-C5", "style = riser", "voice mode = mono",
        "genres = edm, dubstep, trance, future bass, big room, drum and bass, hardstyle",
        "play = One long note across a build, or a single hit at the drop.",
        "macros = Rise | Noise | Grit | Space | - | - | - | Width",
        "notes = M1 sweeps the whole sound up, M2 adds noise.",
        "auto = m1 rise/low/low",
        "mix = Automate the volume; keep it out of the drop.",
        "a table = Saw Stack", "a uni = 0.4", "a det = 0.35", "noise on = on", "noise type = white",
        "noise level = 0.35", "f1 type = bp 12", "f1 cut = 0.45", "f1 res = 0.4",
        "e1 a = 0.85", "e1 d = 0.6", "e1 s = 1", "e1 r = 0.6",
        "e2 a = 0.88", "e2 d = 0.5", "e2 s = 1",
        "mod = e2 > f1 cut: 0.5", "mod = e2 > pitch: 0.5", "mod = m1 > f1 cut: 0.3",
        "rev on = on", "rev mix = 0.35", "dly on = on", "dly mix = 0.25",
    ]),
]

P = []  # (name, lines)


def p(name, base, desc, *lines, level):
    P.append((name, ["base = " + base, "desc = " + desc] + list(lines) + ["level = %s" % level]))


# growl basses
p("Yoi Talker", "_growl", "A talking growl that says yoi: the vowel table swept by an 1/8 LFO through a formant filter.",
  "a table = Yoi", "f1 var = 0.55", "mod = m2 > a pos: 0.3", level=0.66)
p("Grind Mouth", "_growl", "A chewing, grinding mouth: the neuro grind table through a comb with heavy drive.",
  "a table = Neuro Grind", "f1 type = comb +", "f1 res = 0.6", "dist drive = 0.6", level=0.62)
p("Wet Gargle", "_growl", "A wet, bubbling gargle: a fast s&h LFO on the formant vowel.",
  "a table = Vowel AEIOU", "l1 shape = s&h", "l1 div = 1/16", "f1 var = 0.4", level=0.64)
p("Metal Mouth", "_growl", "A metallic, clangy growl: the neuro grind table ring-modulated by oscillator B - bright and robotic.",
  "a table = Neuro Grind", "a w1 type = rm", "a w1 amt = 0.35", "a fm src = b", "b table = Metallic", "b oct = 0",
  "f1 var = 0.65", "dist mode = hard", level=0.654)
p("Snarl Bass", "_growl", "An angry snarl: folded zarad formants with a diode filter edge.",
  "a w1 type = fold", "a w1 amt = 0.3", "f1 type = diode", "f1 cut = 0.5", "f1 res = 0.5", level=0.62)
p("Robot Vowel", "_growl", "A stepped robot voice: the talk box table on a stepped 1/16 LFO.",
  "a table = Talk Box", "l1 shape = square", "l1 div = 1/16", "a w1 type = quantize", "a w1 amt = 0.3", level=0.64)
p("Hungry Zarad", "_growl", "A hungry, open-mouthed zarad growl with a slow vowel swing.",
  "l1 div = 1/4", "f1 res = 0.6", "dist drive = 0.45", level=0.65)
p("Brostep Roar", "_growl", "A big brostep roar: sync saw with formant filter and hard drive.",
  "a table = Sync Saw", "a w1 type = sync", "a w1 amt = 0.4", "dist mode = hard", "dist drive = 0.6", level=0.6)
# The wobble and the macros open the ladder to the top of its range, where
# a resonance above 0.3 rings of its own and whistles over the note.
p("Squelch Wobble", "_growl", "A squelchy wobble on a 1/8 LFO through a resonant ladder.",
  "family = wobble", "switch = wobble", "a table = Wub Sweep", "f1 type = ladder", "f1 cut = 0.4", "f1 res = 0.3",
  "mod = l1 > f1 cut: 0.5", level=0.63)
p("Triplet Wobble", "Squelch Wobble", "The squelch wobble on 1/8 triplets for a rolling, swung movement.",
  "l1 div = 1/8T", level=0.63)
p("Slow Wub", "Squelch Wobble", "A slow half-time wub on quarter notes, deep and round.",
  "l1 div = 1/4", level=0.64)
p("Laser Wobble", "Squelch Wobble", "A laser-bright wobble: the screech table with a fast 1/16 sweep.",
  "a table = Screech", "l1 div = 1/16", level=0.6)
p("Chainsaw Zarad", "_growl", "A buzzing chainsaw growl: dirty square with fold and distortion.",
  "a table = Dirty Square", "a w1 type = fold", "a w1 amt = 0.45", "dist mode = fold", "dist drive = 0.5",
  level=0.6)
p("Yoi Screamer", "Yoi Talker", "The yoi talker pushed into a screaming top: higher vowels and more drive.",
  "f1 var = 0.75", "dist drive = 0.65", "b oct = 0", level=0.6)
# riddim basses
p("Hollow Riddim", "_riddim", "A hollow, square riddim bass with a stiff 1/16 gate.", level=0.64)
p("Square Stomp", "_riddim", "A stomping square: pulse width squeezed on every hit.",
  "a table = Pulse Width", "a w1 type = pwm", "a w1 amt = 0.4", level=0.63)
p("Wonky Riddim", "_riddim", "A wonky, off-grid riddim: triplet motion and bent phase.",
  "l1 div = 1/16T", "a w1 type = bend+", "a w1 amt = 0.4", level=0.64)
p("Crunch Riddim", "_riddim", "A crunchy, bit-crushed riddim.",
  "a w1 type = crush", "a w1 amt = 0.5", "dist mode = crush", "dist drive = 0.4", level=0.62)
p("Tearout Gate", "_riddim", "An aggressive tearout bass with a hard gate and fold.",
  "a table = Fold Saw", "dist mode = fold", "dist drive = 0.55", level=0.6)
p("Honk Riddim", "_riddim", "A honking, nasal riddim through a band-pass.",
  "f1 type = bp 24", "f1 cut = 0.55", "f1 res = 0.5", level=0.66)
p("Pluck Riddim", "_riddim", "A plucked riddim: each hit decays fast.",
  "e1 d = 0.35", "e1 s = 0.2", "mod = e2 > f1 cut: 0.4", level=0.66)
# colour basses
p("Razuv Colour Bass", "_colour", "A bright colour bass: wide saws with a pitch swell into each chord.", level=0.62)
p("Neon Colour", "_colour", "A neon colour bass with a sharp, glassy top.",
  "b table = Glass", "f1 cut = 0.68", level=0.6)
p("Liquid Colour", "_colour", "A soft, liquid colour bass with chorus and a slow filter.",
  "f1 cut = 0.55", "cho mix = 0.45", level=0.63)
p("Crystal Colour", "_colour", "A crystalline colour bass: bell partials over the saws.",
  "b table = Bell Partials", "b oct = +1", level=0.6)
p("Hyper Colour", "_colour", "A hyperpop colour bass: detuned, pitched and bright.",
  "a det = 0.35", "hyp mix = 0.5", "f1 cut = 0.72", level=0.58)
p("Sunset Colour", "_colour", "A warm sunset colour bass with an organ body.",
  "b table = Organ Drawbars", "f1 cut = 0.56", level=0.63)
# reese and neuro
p("Classic Reese", "_reese", "The classic reese: two detuned saws beating slowly.", level=0.64)
p("Dark Reese", "_reese", "A darker reese with the filter low and a slow sweep.",
  "f1 cut = 0.42", "f1 res = 0.35", level=0.66)
p("Phaser Reese", "_reese", "A phased reese that swirls.",
  "phs mix = 0.6", "phs rate = 0.35", level=0.64)
p("Grit Reese", "_reese", "A gritty reese with drive and comb.",
  "f1 type = comb -", "f1 mix = 0.5", "dist drive = 0.55", level=0.6)
p("Neuro Grinder", "_neuro", "A grinding neuro bass: FM and a comb that moves on 1/16 notes.", level=0.6)
p("Neuro Snap", "_neuro", "A snappy neuro bass with short hits.",
  "e1 d = 0.35", "e1 s = 0.3", level=0.62)
p("Tech Neuro", "_neuro", "A technical neuro bass with stepped wavetable moves.",
  "a w2 type = quantize", "a w2 amt = 0.35", "l1 shape = custom", level=0.6)
p("Neuro Hoover", "_neuro", "A hoover-flavoured neuro bass with pitch dive.",
  "a table = Saw Octaves", "porta = 0.2", level=0.62)
# FM and talking basses
p("FM Wobbler", "_growl", "An FM wobble: oscillator B modulates A's frequency on a 1/8 LFO.",
  "family = fm", "switch = fm", "a table = FM Bass", "a w1 type = fm", "a w1 amt = 0.3", "a fm src = b",
  "b table = Basic Shapes", "mod = l1 > a w1 amt: 0.4", level=0.62)
p("Digital FM Bass", "FM Wobbler", "A clean digital FM bass with a bright top.",
  "a table = FM 2:1", "f1 cut = 0.6", level=0.63)
p("FM Growler", "FM Wobbler", "An FM growl: heavy FM through the formant filter.",
  "a w1 amt = 0.5", "f1 res = 0.65", level=0.6)
p("Rubber FM", "FM Wobbler", "A bouncy rubber FM bass with a pitch bend on each note.",
  "a table = FM 1:1", "porta = 0.2", "mod = e2 > a pitch: 0.05", level=0.64)
p("Talking Vowel Bass", "_growl", "A talking vowel bass: the vowel filter swept by macro and LFO.",
  "family = talk", "switch = talk", "a table = Vowel AEIOU", "f1 type = formant", "f1 var = 0.5",
  "mod = l1 > f1 cut: 0.45", level=0.65)
p("Talk Box Bass", "Talking Vowel Bass", "A talk-box bass with a slower vowel.",
  "a table = Talk Box", "l1 div = 1/4", level=0.65)
p("Choir Bass", "Talking Vowel Bass", "A choir-like bass: ah vowels stacked in unison.",
  "a table = Choir Ah", "a uni = 0.27", level=0.64)
# sub and mid basses
p("Clean Sub", "_sub", "A clean sine sub.", level=0.72)
p("Warm Sub", "_sub", "A warm sub with a touch of second harmonic.",
  "a pos = 0.1", "dist on = on", "dist mode = soft", "dist drive = 0.15", "dist mix = 0.5", level=0.7)
p("808 Glide", "_sub", "An 808-style sub that glides between notes and decays long.",
  "porta = 0.25", "porta mode = always", "e1 d = 0.8", "e1 s = 0.3", "dist on = on", "dist drive = 0.25",
  level=0.7)
p("Square Sub", "_sub", "A square-wave sub for a hollow low end.",
  "a table = Pulse Width", "f1 cut = 0.35", level=0.66)
p("Bass House Wob", "_bass", "A bass house wob: an organ-like mid bass with a quick filter bounce.",
  "family = mid", "switch = mid", "range = C2-C3", "style = stab8",
  "genres = bass house, house, garage, deep house, edm",
  "a table = Organ Drawbars", "f1 cut = 0.5", "f1 res = 0.4",
  "mod = e2 > f1 cut: 0.4", level=0.64)
p("Future House Bass", "Bass House Wob", "A future house bass with a metallic, pitched pluck.",
  "a table = Metallic", "e1 d = 0.4", "e1 s = 0.3", level=0.63)
p("Garage Organ Bass", "Bass House Wob", "A garage organ bass, round and bouncy.",
  "f1 cut = 0.45", level=0.65)
p("Mid Zarad", "_growl", "A mid-range zarad with no sub for layering over a separate sub.",
  "family = mid", "switch = mid", "sub on = off", "a oct = +1", level=0.62)
p("Rolling DnB Bass", "_reese", "A rolling drum and bass bass: tight reese with a 1/8 filter roll.",
  "family = mid", "l1 div = 1/8", "mod = l1 > f1 cut: 0.3", level=0.64)
# leads
p("Neon Supersaw", "_lead", "A neon supersaw: nine detuned saws, wide and bright.",
  "family = supersaw", "a uni = 0.55", "a det = 0.35", "a width = 1", "hyp on = on", "hyp mix = 0.3",
  level=0.58)
p("Stadium Saw", "Neon Supersaw", "A stadium-sized saw lead with lots of reverb.",
  "rev mix = 0.3", "rev size = 0.8", level=0.58)
p("Trance Supersaw", "Neon Supersaw", "A trance supersaw with a gated delay.",
  "dly mix = 0.3", "dly div = 1/16", level=0.58)
p("Big Room Lead", "Neon Supersaw", "A big room lead: supersaw with drive and OTT.",
  "ott on = on", "ott mix = 0.5", "dist on = on", "dist drive = 0.3", "dist mix = 0.4", level=0.56)
p("Glass Screech", "_lead", "A glassy screech lead for high lines.",
  "family = screech", "a table = Screech", "a uni = 0.07", "f1 type = bp 12", "f1 cut = 0.72", "f1 res = 0.6",
  "dist on = on", "dist drive = 0.4", level=0.55)
p("Laser Screech", "Glass Screech", "A laser screech with a pitch dive on each note.",
  "mod = e2 > pitch: 0.1", level=0.55)
p("Siren Screech", "Glass Screech", "A siren: the pitch swings with a slow LFO.",
  "l1 sync = on", "l1 div = 1/2", "mod = l1 > pitch: 0.2 bi", level=0.52)
p("Brass Lead", "_lead", "A brass lead that swells into each note.",
  "family = brass", "a table = Brass Swell", "a uni = 0.07", "e1 a = 0.3", "mod = e2 > a pos: 0.5", level=0.6)
p("Hard Brass", "Brass Lead", "A hard, driven brass.",
  "dist on = on", "dist drive = 0.45", level=0.58)
p("Pluck Lead", "_lead", "A plucked lead for fast lines.",
  "family = pluck lead", "a table = Pluck Decay", "e1 d = 0.55", "e1 s = 0.3", "voice mode = mono", level=0.6)
p("Chip Lead", "_lead", "An 8-bit chip lead with a square wave and fast vibrato.",
  "family = chip", "a table = Chip Pulse", "a uni = 0", "l1 rate = 0.7", "a w1 type = crush", "a w1 amt = 0.3",
  level=0.56)
p("Saw Wail", "_lead", "A wailing saw lead with bend and vibrato.",
  "family = lead", "porta = 0.2", level=0.6)
p("Vowel Lead", "_lead", "A vowel lead that sings through a formant filter.",
  "family = lead", "a table = Vowel AEIOU", "f1 type = formant", "f1 cut = 0.5", level=0.62)
p("FM Bell Lead", "_lead", "A bell-like FM lead.",
  "family = lead", "a table = Bell Partials", "e1 d = 0.65", "e1 s = 0.4", level=0.6)
p("Hoover Lead", "_lead", "A hoover lead: pitch-bent detuned saws.",
  "family = lead", "a table = Saw Octaves", "a uni = 0.45", "a det = 0.45", "porta = 0.25", level=0.56)
# chords
p("Future Chord Swell", "_chord", "A future bass chord that swells in with a sidechain feel.",
  "e1 a = 0.45", "a pos = 0.2", level=0.6)
p("Kawaii Chords", "_chord", "Cute, bright chords with bell partials.",
  "b table = Bell Partials", "b oct = +1", level=0.6)
p("Wobble Chords", "_chord", "Chords with a 1/8 filter wobble.",
  "l1 sync = on", "l1 div = 1/8", "mod = l1 > f1 cut: 0.3", level=0.6)
p("Supersaw Stab", "_chord", "A short supersaw stab.",
  "family = stab", "a uni = 0.55", "e1 d = 0.45", "e1 s = 0.0", level=0.58)
p("Detroit Stab", "Supersaw Stab", "A classic detroit chord stab, dark and short.",
  "f1 cut = 0.55", "genres = techno, house, deep house, garage", level=0.6)
p("Vocal Chord", "_chord", "Choir-like vocal chords.",
  "a table = Choir Ah", level=0.6)
p("Glass Chord", "_chord", "Glassy chords.",
  "a table = Glass", level=0.6)
p("Brass Chord Stab", "_chord", "A brass stab chord.",
  "family = stab", "a table = Brass Swell", "e1 d = 0.45", "e1 s = 0.2", level=0.6)
p("Reese Chords", "_chord", "Detuned reese chords.",
  "a det = 0.45", "f1 cut = 0.55", level=0.6)
p("Lofi Keys", "_chord", "Soft, dusty keys.",
  "family = keys", "genres = lofi, hip hop, house, deep house", "a table = Organ Drawbars", "e1 a = 0",
  "e1 d = 0.6", "e1 s = 0.4", "noise on = on", "noise type = crackle", "noise level = 0.15", level=0.64)
p("Pluck Chords", "_chord", "Plucked chords.",
  "a table = Pluck Decay", "e1 a = 0", "e1 d = 0.5", "e1 s = 0", level=0.62)
# plucks
p("Crystal Pluck", "_pluck", "A crystal-clear pluck.", "b on = on", "b table = Glass", "b level = 0.4", level=0.62)
p("Tropical Pluck", "_pluck", "A tropical marimba-like pluck.", "a table = Sine Partials", level=0.64)
p("Saw Pluck", "_pluck", "A classic saw pluck.", "a table = Saw Stack", level=0.62)
p("Kalimba Pluck", "_pluck", "A kalimba-like pluck.", "a table = Bell Partials", "e1 d = 0.45", level=0.64)
p("Chip Pluck", "_pluck", "A chip-tune pluck.", "a table = Chip Pulse", "a uni = 0", level=0.6)
p("Water Pluck", "_pluck", "A drippy water pluck.", "a table = FM 3:2", "mod = e2 > a pitch: 0.05", "e2 d = 0.2",
  level=0.62)
p("Formant Pluck", "_pluck", "A vowel pluck.", "a table = Formant Pulse", "f1 type = formant", level=0.63)
p("Deep Pluck", "_pluck", "A deep, low pluck.", "a oct = -1", "f1 cut = 0.3", level=0.64)
# pads
p("Aurora Pad", "_pad", "A shimmering aurora pad.", level=0.6)
p("Wide Supersaw Pad", "_pad", "A wide supersaw pad.", "a table = Saw Stack", "a uni = 0.6", level=0.56)
p("Glass Choir Pad", "_pad", "A glassy choir pad.", "a table = Glass", level=0.6)
p("Dark Drone Pad", "_pad", "A dark drone.", "f1 cut = 0.42", "a oct = -1", level=0.62)
p("Breathing Pad", "_pad", "A breathing pad with noise.", "noise on = on", "noise type = pink",
  "noise level = 0.2", level=0.6)
p("Digital Pad", "_pad", "A digital pad.", "a table = Digital Steps", level=0.58)
p("Organ Pad", "_pad", "An organ pad.", "a table = Organ Drawbars", level=0.6)
p("Shimmer Pad", "_pad", "A shimmer pad with a long reverb.", "rev decay = 0.8", level=0.58)
# effects
p("Noise Riser", "_fx", "A noise riser.", "a on = off", "noise level = 0.6", level=0.6)
p("Pitch Riser", "_fx", "A pitch riser.", "noise on = off", level=0.58)
p("Siren FX", "_fx", "A siren effect.", "l1 sync = on", "l1 div = 1/2", "mod = l1 > pitch: 0.2 bi", level=0.55)
p("Impact Drop", "_fx", "An impact for the drop: a saw and noise hit diving down an octave.", "family = impact",
  "f1 type = lp 12", "f1 cut = 0.8", "e1 a = 0", "e1 d = 0.7", "e1 s = 0", "e2 a = 0", "e2 d = 0.6",
  "mod = e2 > pitch: -0.5", level=0.66)
p("Laser Zap", "_fx", "A laser zap: a bright saw whose pitch drops fast.", "family = impact", "noise on = off",
  "f1 type = lp 12", "f1 cut = 0.85", "e1 a = 0", "e1 d = 0.55", "e1 s = 0", "e2 a = 0", "e2 d = 0.35", "e2 s = 0",
  level=0.66)
p("White Wash", "_fx", "A white noise wash that swells in over a bar.", "a on = off", "noise on = on",
  "noise level = 0.7", "e1 a = 0.6", "f1 type = hp 12", "f1 cut = 0.45", level=0.66)
p("Glitch Burst", "_fx", "A glitchy burst: a crushed saw stepped by a random source.", "family = impact",
  "a w1 type = crush", "a w1 amt = 0.6", "f1 type = lp 12", "f1 cut = 0.8", "e1 a = 0", "e1 d = 0.55", "e1 s = 0",
  "mod = r1 > a pos: 0.6", level=0.66)

assert len(P) == 100, len(P)

HEADER = [
    "# Tovu Zori factory presets: [Name] sections of `key = value` lines (format in dsp/nova/presets). Templates start with `_`;",
    "# a preset names one with `base = _x` and starts from its sound and its usage notes.",
    "# Macros: M1 opens or morphs the sound, M2 adds the growl or movement, M3 the grit, M4 the space,",
    "# M5 the sub or body, M6 the tone, M7 the rate of the movement, M8 the width or a special trick.",
]


def section_text(name, lines):
    return ["", "[%s]" % name] + lines


def all_lines():
    out = list(HEADER)
    for name, lines in TEMPLATES:
        out += section_text(name, lines)
    for name, lines in P:
        out += section_text(name, lines)
    return out


# --- resolving values for the patch files ---------------------------------------------------
def resolve():
    built = {}
    order = []
    for name, lines in TEMPLATES + P:
        vals = [d for (_, _, _, d) in PARAMS]
        for line in lines:
            key, value = [s.strip() for s in line.split("=", 1)]
            if key == "base":
                vals = list(built[value])
            elif key == "mod":
                apply_mod(vals, value)
            elif key in USAGE_KEYS:
                continue
            else:
                vals[INDEX[key]] = value_of_text(key, value)
        built[name] = vals
        order.append(name)
    return built


def apply_mod(vals, value):
    head, tail = value.split(":", 1)
    src, dst = [s.strip() for s in head.split(">", 1)]
    words = tail.split()
    amount = min(max(float(words[0]) * 0.5 + 0.5, 0.0), 1.0)
    for s in range(1, 33):
        si, ai = INDEX["x%d src" % s], INDEX["x%d amt" % s]
        if vals[si] == 0.0 or abs(vals[ai] - 0.5) <= 0.0001:
            vals[si] = SOURCES.index(src) / 24
            vals[INDEX["x%d dst" % s]] = DESTS.index(dst) / 120
            vals[ai] = amount
            vals[INDEX["x%d bi" % s]] = 1.0 if "bi" in words[1:] else 0.0
            vals[INDEX["x%d crv" % s]] = 0.5
            vals[INDEX["x%d aux" % s]] = 0.0
            return
    raise SystemExit("matrix full")


def patch_text(name, vals):
    out = ["# Tovu Zori patch \u2014 edit freely; load from the Instrument tab", 'name = "%s"' % name, "type = nova"]
    line = ""
    for i, (pname, _, _, d) in enumerate(PARAMS):
        if abs(f32(vals[i]) - f32(d)) <= 1e-5:
            continue
        piece = "%s=%.4f " % (pname.replace(" ", "_"), vals[i])
        if line and len(line) + len(piece) > 88:
            out.append(line.rstrip())
            line = ""
        line += piece
    if line:
        out.append(line.rstrip())
    return "\n".join(out) + "\n"


# The RMS of each bank table's cycle (peak 1.0) at positions 0, 0.25, 0.5,
# 0.75 and 1, measured once from the instrument's bank. Peaky tables (a
# stack of saws in phase, narrow formants) play far quieter than a sine at
# the same peak, so a preset on one of them gets its levels raised.
TABLE_RMS = [
    (0.707, 0.468, 0.407, 0.659, 0.997), (0.152, 0.181, 0.210, 0.240, 0.267), (0.514, 0.494, 0.445, 0.355, 0.172),
    (0.575, 0.575, 0.576, 0.576, 0.577), (0.387, 0.487, 0.492, 0.493, 0.494), (0.707, 0.777, 0.781, 0.783, 0.783),
    (0.426, 0.433, 0.458, 0.497, 0.548), (0.509, 0.462, 0.456, 0.462, 0.509), (0.575, 0.427, 0.342, 0.293, 0.271),
    (0.225, 0.378, 0.459, 0.505, 0.525), (0.491, 0.392, 0.354, 0.386, 0.466), (0.568, 0.467, 0.437, 0.467, 0.550),
    (0.797, 0.676, 0.644, 0.686, 0.784), (0.278, 0.295, 0.336, 0.340, 0.347), (0.349, 0.258, 0.284, 0.245, 0.289),
    (0.341, 0.393, 0.373, 0.353, 0.400), (0.344, 0.410, 0.398, 0.416, 0.610), (0.218, 0.196, 0.190, 0.192, 0.194),
    (0.730, 0.599, 0.576, 0.565, 0.562), (0.548, 0.418, 0.324, 0.262, 0.378), (0.134, 0.114, 0.104, 0.112, 0.128),
    (0.443, 0.431, 0.408, 0.399, 0.393), (0.707, 0.504, 0.779, 0.650, 0.737), (0.707, 0.860, 0.578, 0.749, 0.722),
    (0.510, 0.603, 0.629, 0.583, 0.494), (0.707, 0.707, 0.706, 0.680, 0.732), (0.707, 0.664, 0.492, 0.463, 0.724),
    (0.288, 0.230, 0.237, 0.246, 0.288), (0.371, 0.396, 0.435, 0.484, 0.540), (0.266, 0.267, 0.266, 0.267, 0.271),
    (0.301, 0.141, 0.154, 0.188, 0.269), (0.570, 0.467, 0.396, 0.251, 0.335), (0.537, 0.536, 0.536, 0.537, 0.545),
    (0.637, 0.637, 0.633, 0.637, 0.546), (0.699, 0.699, 0.697, 0.692, 0.697), (0.707, 0.554, 0.507, 0.509, 0.542),
    (0.559, 0.529, 0.580, 0.539, 0.562), (0.653, 0.971, 0.984, 0.989, 0.991), (0.339, 0.657, 0.755, 0.795, 0.814),
    (0.596, 0.955, 0.983, 0.986, 0.987), (0.172, 0.195, 0.218, 0.252, 0.365), (0.473, 0.536, 0.561, 0.580, 0.599),
    (0.316, 0.403, 0.424, 0.438, 0.452), (0.609, 0.605, 0.597, 0.578, 0.312), (0.707, 0.706, 0.706, 0.705, 0.707),
    (0.379, 0.358, 0.336, 0.360, 0.421), (0.543, 0.448, 0.359, 0.284, 0.235), (0.573, 0.556, 0.492, 0.423, 0.325)]
# Presets whose level is given as it stands.
FIXED_LEVEL = {"Metal Mouth"}


def balance_levels():
    """Raises the oscillator and output levels of presets on quiet tables."""
    built = resolve()
    for n, (name, lines) in enumerate(P):
        if name in FIXED_LEVEL:
            continue
        v = built[name]
        if v[INDEX["a on"]] < 0.5:
            continue
        table = min(int(round(v[INDEX["a table"]] * 48)), 47)
        rms = TABLE_RMS[table][int(round(v[INDEX["a pos"]] * 4))]
        if rms >= 0.42:
            continue
        level = float(lines[-1].split("=")[1])
        boosted = min(0.95, level * min((0.42 / rms) ** 0.5, 1.6))
        extra = ["a level = 1"] if rms < 0.3 else []
        P[n] = (name, lines[:-1] + extra + ["level = %.3f" % boosted])


def cpp_escape(s):
    return s.replace("\\", "\\\\").replace('"', '\\"')


def main():
    # An output root other than the repository's (for the test that checks
    # the committed files against a fresh run).
    root = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ROOT
    balance_levels()
    lines = all_lines()
    text = "\r\n".join(lines) + "\r\n"
    inst = os.path.join(root, "src", "daw", "inst")
    os.makedirs(inst, exist_ok=True)
    with open(os.path.join(inst, "nova_presets.txt"), "w", encoding="utf-8", newline="") as f:
        f.write(text)
    cpp = ["// Generated by scripts/gen_zori_presets.py from its authored presets; do not edit.",
           '#include "daw/inst/nova_presets.h"', "", "namespace tovu::daw {", "namespace {", "",
           "constexpr char kText[] ="]
    for line in lines:
        cpp.append('    "%s\\r\\n"' % cpp_escape(line))
    cpp[-1] += ";"
    cpp += ["", "}  // namespace", "",
            "std::string_view nova_presets_text() { return {kText, sizeof(kText) - 1}; }", "",
            "}  // namespace tovu::daw", ""]
    with open(os.path.join(inst, "nova_presets_text.cpp"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(cpp))
    built = resolve()
    folder = os.path.join(root, "instruments", "Zori")
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        if old.endswith(".tovu"):
            os.remove(os.path.join(folder, old))
    for name, _ in P:
        path = os.path.join(folder, "Zori_%s.tovu" % name.replace(" ", "_"))
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(patch_text(name, built[name]))
    print("wrote %d presets, %d bytes of preset text" % (len(P), len(text.encode("utf-8"))))


if __name__ == "__main__":
    sys.exit(main())
