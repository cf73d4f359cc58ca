#!/usr/bin/env python3
"""Writes instruments/zarad_presets.tovu: the 141 factory presets of Tovu Zarad.

Each section is "[<name>]", the comment line, for presets shaped by more
than one word a second comment naming them, a name line, "type = growl",
the settings that differ from the instrument's defaults (blanks written as
underscores, three decimals, lines of at most 88 bytes) and, for some
presets, effect lines for the track's chain.

A preset starts from the defaults, then every word of its name that the
rules below know changes what it describes (wobble, growl, reese, riddim,
comb, colour, yoi, talk, screech, pad...), then small offsets drawn from a
CRC of the name make every preset its own. The output is the same bytes on
every run: no clock, no random module, fixed iteration order only.

Run from the repository root:  python3 scripts/gen_zarad_bank.py [output path]
"""
import math
import os
import re
import sys
import zlib

NAMES_SOURCE = os.path.join("src", "daw", "inst", "preset_names.cpp")
HEADER = "# Tovu Zarad patch - edit freely; load from the Parameters tab"

FIXED = ["table", "pos", "detn", "stack", "b wave", "b rat", "b fm", "b lvl", "sub", "nois",
         "ftype", "cut", "res", "vow", "drv", "shaper", "amp a", "amp d", "amp s", "amp r",
         "env a", "env d", "env s", "env r", "glid", "wide", "dely", "verb", "out", "tempo",
         "bend", "whl", "hold"]
TALK = ["talk", "t rate", "t glid", "t len", "t res", "t sh", "sync", "s mod"]
TAIL = ["comb", "c tune", "c fb", "c damp", "fold", "crush", "asym", "fshift", "penv", "pdec",
        "uni", "sub oct", "mb drv", "mb xo", "formant", "ott", "s width", "mono lo", "sub sat",
        "tilt", "air", "poly", "fm", "fm alg", "fm r1", "fm r2", "fm r3", "fm r4", "fm 2",
        "fm 3", "fm 4", "fm idx", "fm fb", "user", "l1 div", "l2 div", "l3 div", "l4 div"]
SOURCES = ["l1", "l2", "l3", "l4", "env", "vel", "whl"]
TARGETS = "pwfcqvdanrkosiey"


def param_names():
    names = list(FIXED)
    for l in range(1, 5):
        names += ["l%d %s" % (l, s) for s in ("len", "int", "loop", "trig")]
        names += ["l%d p%d" % (l, s) for s in range(16)]
    names += ["m %s%s" % (s, t) for s in SOURCES for t in TARGETS]
    names += TALK + ["t s%d" % s for s in range(16)] + TAIL
    assert len(names) == 287
    return names


NAMES = param_names()


def defaults():
    d = dict.fromkeys(NAMES, 0.0)
    d.update({"detn": 0.2, "b rat": 1 / 7, "sub": 0.5, "cut": 0.4, "res": 0.3, "vow": 0.5,
              "drv": 0.3, "amp a": 0.02, "amp d": 0.4, "amp s": 1.0, "amp r": 0.2,
              "env a": 0.01, "env d": 0.35, "env s": 0.0, "env r": 0.2, "glid": 0.15,
              "wide": 0.2, "verb": 0.1, "out": 0.8, "tempo": 4 / 7, "bend": 0.5,
              "t rate": 0.5, "t glid": 0.3, "t len": 1.0, "t res": 0.4, "t sh": 0.5,
              "c tune": 0.5, "c fb": 0.8, "c damp": 0.25, "fshift": 0.5, "penv": 0.5,
              "pdec": 0.3, "mb xo": 0.4, "formant": 0.5, "s width": 0.5, "tilt": 0.5,
              "fm r1": 1 / 15, "fm r2": 1 / 15, "fm r3": 0.2, "fm r4": 1 / 15, "fm 2": 0.6,
              "fm idx": 0.5})
    for l in range(1, 5):
        d["l%d len" % l] = 0.2
        d["l%d int" % l] = 0.5
        d["l%d loop" % l] = 1.0
    for s in SOURCES:
        for t in TARGETS:
            d["m %s%s" % (s, t)] = 0.5
    steps = [0, 0.5, 1, 0.75, 0.25, 0.5, 0.75, 1, 0, 0.25, 0.5, 1, 0.75, 0.5, 0.25, 0]
    for i, v in enumerate(steps):
        d["t s%d" % i] = v
    return d


DEFAULTS = defaults()
DIVISIONS = ["1/32", "1/16T", "1/16", "1/16.", "1/8T", "1/8", "1/8.", "1/4T", "1/4", "1/4.",
             "1/2T", "1/2", "1/2.", "1bar", "2bar", "4bar"]
VOWELS = [0.0, 0.25, 0.5, 0.75, 1.0]


def read_names(root):
    with open(os.path.join(root, NAMES_SOURCE), encoding="utf-8") as f:
        src = f.read()
    start = src.index("kZarad = {")
    names = re.findall(r'"((?:[^"\\]|\\.)*)"', src[start:src.index("};", start)])
    assert len(names) == 141, len(names)
    return names


class Rand:
    """xorshift32 seeded from the name's CRC: the same numbers on every run."""

    def __init__(self, name):
        self.s = (zlib.crc32(name.encode("utf-8")) * 2654435761 + 12345) & 0xFFFFFFFF or 1

    def u(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s / 4294967296.0

    def range(self, lo, hi):
        return lo + (hi - lo) * self.u()

    def pick(self, items):
        return items[min(int(len(items) * self.u()), len(items) - 1)]


def depth(step):
    return 0.5 + step / 8.0


def div(name):
    return (DIVISIONS.index(name) + 1) / 16.0


class Patch:
    def __init__(self, name):
        self.name = name
        self.p = dict(DEFAULTS)
        self.r = Rand(name)
        self.fx = []
        self.words = []

    def set(self, **kw):
        for k, v in kw.items():
            self.p[k.replace("_", " ")] = v

    def mod(self, source, target, step):
        self.p["m %s%s" % (source, target)] = depth(step)

    def lfo(self, n, shape, division=None, length=2, interp=0.5, loop=True, trig=False):
        """Writes LFO n (1..4): header, tempo division and 16 points."""
        b = "l%d " % n
        self.p[b + "len"] = length / 5.0
        self.p[b + "int"] = interp
        self.p[b + "loop"] = 1.0 if loop else 0.0
        self.p[b + "trig"] = 1.0 if trig else 0.0
        self.p["l%d div" % n] = div(division) if division else 0.0
        pair = 0.0
        pattern = [0, 1, 0.25, 0.75, 0.5, 1, 0, 0.5]
        for i in range(16):
            x = i / 16.0
            if shape == "bump":
                v = 0.5 - 0.5 * math.cos(2 * math.pi * x)
            elif shape == "tri":
                v = 1 - abs(2 * x - 1)
            elif shape == "up":
                v = x
            elif shape == "down":
                v = 1 - x
            elif shape == "square":
                v = 1.0 if x < 0.5 else 0.0
            elif shape == "gate":
                if i % 2 == 0:
                    pair = 1.0 if self.r.u() > 0.45 else 0.0
                v = pair
            elif shape == "random":
                v = self.r.u()
            elif shape == "pattern":
                v = pattern[i % 8]
            elif shape == "chop":
                v = 1.0 if i % 2 == 0 else 0.0
            else:  # rise then settle
                v = min(2 * x, 1.0) if x < 0.5 else 1 - (x - 0.5)
            self.p[b + "p%d" % i] = v

    def talk_steps(self, rate, count=16):
        self.set(t_rate=rate, t_len=(count - 1) / 15.0)
        prev = self.r.pick(VOWELS)
        for i in range(16):
            if i == 0 or self.r.u() > 0.35:
                prev = self.r.pick(VOWELS)
            self.p["t s%d" % i] = prev


# Rules by word, in the order they apply. Each takes the patch being built.
def r_wobble(P, w):
    division = {"triplet": "1/8T", "half-time": "1/4", "dub": "1/4", "minimal": "1/8",
                "gentle": "1/4", "sweet": "1/4", "satin": "1/8T", "stormy": "1/16",
                "liquid": "1/8", "tribal": "1/8.", "glass": "1/16T", "electro": "1/16",
                "color": "1/8T"}.get(next((x for x in P.name.split() if x in (
                    "triplet", "half-time", "dub", "minimal", "gentle", "sweet", "satin", "stormy",
                    "liquid", "tribal", "glass", "electro", "color")), ""), "1/8")
    P.lfo(1, P.r.pick(["bump", "tri", "rise"]), division, interp=1.0)
    # The dotted wobble rests longer on its closed filter, where a resonant
    # cut-off near the low harmonics pulls the note off; it rests higher.
    P.set(pos=0.15, detn=0.3, sub=0.6, cut=0.27 if division == "1/8." else 0.2, res=0.45, drv=0.45)
    P.mod("l1", "c", 4 if "minimal" not in P.name else 3)
    P.lfo(2, "tri", "1bar")
    P.mod("l2", "w", 2)


def r_growl(P, w):
    P.set(table=1 / 3, pos=0.55, ftype=1.0, vow=0.3, res=0.55, drv=0.55, fold=0.15, sub=0.55)
    P.lfo(1, P.r.pick(["up", "bump", "pattern"]), "1/8", interp=1.0)
    P.mod("l1", "v", 3)
    P.mod("l1", "w", 2)
    P.mod("l1", "o", 1)


def r_yoi(P, w):
    P.set(table=2 / 3, ftype=1.0, vow=0.0, res=0.6, drv=0.5)
    # The "yoi" is the vowel opening; the pitch stays on the note.
    P.lfo(1, "up", "1/4", interp=1.0, loop=False, trig=True)
    P.mod("l1", "v", 4)


def r_reese(P, w):
    P.set(table=0.0, pos=0.0, detn=0.7, uni=2 / 3, cut=0.32, res=0.35, sub=0.65, wide=0.45,
          mono_lo=0.4, drv=0.4, glid=0.25)
    P.lfo(1, "tri", "2bar", interp=1.0)
    P.mod("l1", "c", 2)
    P.mod("l1", "w", 1)


def r_riddim(P, w):
    P.set(table=0.0, pos=0.9, shaper=1.0, drv=0.62, cut=0.45, res=0.4, sub=0.6)
    P.lfo(1, "gate", "1/16", interp=0.0)
    P.mod("l1", "a", -4)
    P.lfo(2, "up", "1/8", interp=1.0)
    P.mod("l2", "c", 3)


def r_comb(P, w):
    P.set(comb=0.55, c_tune=P.r.pick([0.5, 0.625, 0.75]), c_fb=0.88, c_damp=0.3)
    P.lfo(2, "tri", "1/4", interp=1.0)
    P.mod("l2", "k", 2)


def r_colour(P, w):
    P.set(stack=P.r.pick([0.75, 1.0]), detn=0.5, uni=1 / 3, verb=0.3, wide=0.5, poly=1.0,
          amp_r=0.35, cut=0.55)


def r_talk(P, w):
    P.set(talk=0.85, t_glid=0.25, t_res=0.6, t_sh=0.55, cut=0.6)
    P.talk_steps(P.r.pick([0.5, 0.75, 1.0]))


def r_vowel(P, w):
    P.set(ftype=1.0, res=0.5, vow=0.4)
    P.lfo(3, "tri", "1/2", interp=1.0)
    P.mod("l3", "v", 3)


def r_screech(P, w):
    # The sync ratio sweeps by 0.3: every cycle's reset shape then moves
    # little enough on the next that the note stays on its pitch; at 0.6
    # it read sharp of its note.
    P.set(table=2 / 3, sync=0.5, s_mod=0.3, cut=0.75, drv=0.65, shaper=0.5, res=0.45)
    P.lfo(3, "up", "1/8", interp=0.5)
    P.lfo(1, "bump", "1/4", interp=1.0)
    P.mod("l1", "c", 2)


def r_sync(P, w):
    # A pluck's sync falls by 0.2 only: a wider fall, over the pluck's
    # short ring, bent its note flat.
    P.set(sync=0.45, s_mod=0.2 if "pluck" in P.name else 0.7)
    P.lfo(3, "down" if "pluck" in P.name else "up", "1bar" if "sweep" in P.name else "1/8",
          interp=0.5, loop="sweep" not in P.name, trig="sweep" in P.name)


def r_lead(P, w):
    P.set(stack=P.r.pick([0.0, 0.25]), detn=0.55, sub=0.1, cut=0.7, amp_r=0.3, glid=0.25,
          verb=0.3, dely=0.2, uni=2 / 3, poly=0.0)
    # No bump of the pitch: a bump of one sign only ever bent the lead
    # sharp of its note.


def r_pad(P, w):
    # A pad's unison wider than 0.5 spreads its voices far enough apart
    # that the note itself no longer sits on its pitch.
    P.set(stack=0.5, detn=0.48, amp_a=0.5, amp_d=0.5, amp_s=1.0, amp_r=0.6, sub=0.2, cut=0.55,
          wide=0.6, verb=0.5, drv=0.1, poly=1.0, uni=1.0)
    P.lfo(1, "rise", None, length=4, interp=1.0)
    P.mod("l1", "c", 2)


def r_pluck(P, w):
    P.set(amp_d=0.32, amp_s=0.0, amp_r=0.12, env_d=0.28, cut=0.38, res=0.45, poly=0.8)
    P.mod("env", "c", 4)


def r_stab(P, w):
    P.set(amp_d=0.38, amp_s=0.15, amp_r=0.15, env_d=0.3, cut=0.5, poly=0.8,
          stack=P.r.pick([0.25, 0.75]))
    P.mod("env", "c", 3)


def r_sub(P, w):
    # A sub sits on its note; the 808's dive is the kick's short pitch
    # envelope, not a ramp lasting the whole note.
    P.set(table=0.0, pos=0.0, sub=0.85, cut=0.22, drv=0.3, amp_d=0.7, amp_s=0.8, sub_sat=0.3)


def r_kick(P, w):
    P.set(penv=0.78, pdec=0.18, sub=0.9, cut=0.25, amp_d=0.45, amp_s=0.3, sub_sat=0.5)


def r_fm(P, w):
    P.set(fm=0.85, fm_alg=P.r.pick([0.0, 1 / 3, 2 / 3]), fm_idx=0.55, fm_2=0.7, fm_3=0.4,
          fm_r2=P.r.pick([3 / 15, 5 / 15, 7 / 15]), cut=0.8, verb=0.3)
    P.mod("env", "i", 3)


def r_bell(P, w):
    r_fm(P, w)
    P.set(fm_r2=8 / 15, fm_r3=11 / 15, fm_fb=0.2, amp_d=0.6, amp_s=0.0, amp_r=0.5, poly=1.0,
          sub=0.1)


def r_metal(P, w):
    P.set(fm=0.6, fm_alg=1.0, fm_r2=9 / 15, fm_r4=13 / 15, fm_4=0.6, fm_fb=0.5, fm_idx=0.7,
          comb=0.3, c_tune=0.75, drv=0.55)


def r_brass(P, w):
    P.set(table=0.0, stack=0.25, detn=0.35, amp_a=0.12, env_a=0.1, env_d=0.4, cut=0.45,
          res=0.25, mb_drv=0.3)
    P.mod("env", "c", 3)


def r_fold(P, w):
    P.set(fold=0.45, drv=0.5)
    P.lfo(4, "tri", "1/4", interp=1.0)
    P.mod("l4", "o", 2)


def r_crush(P, w):
    P.set(crush=0.45, drv=0.55)


def r_shift(P, w):
    P.set(fshift=0.62)
    P.lfo(4, "tri" if "barber" not in P.name else "up", "1bar", interp=0.5)
    P.mod("l4", "s", 2 if "barber" not in P.name else 3)


def r_laser(P, w):
    # The dive is over within the attack, so the note that follows is
    # the one played.
    P.set(penv=0.95, pdec=0.12, amp_d=0.3, amp_s=0.1, cut=0.7, sub=0.3)


def r_riser(P, w):
    P.lfo(1, "up", "2bar", interp=0.5, loop=False, trig=True)
    P.mod("l1", "p", 3)
    P.mod("l1", "c", 4)
    P.set(nois=0.4, verb=0.4, cut=0.3, wide=0.5)


def r_neuro(P, w):
    P.set(fm=0.35, fm_idx=0.6, comb=0.25, c_fb=0.85, mb_drv=0.45, drv=0.6, fold=0.2, table=1 / 3)
    P.lfo(1, "pattern", "1/8", interp=0.5)
    P.mod("l1", "o", 2)
    P.mod("l1", "c", 3)


def r_dirty(P, w):
    P.set(drv=0.7, mb_drv=0.55, asym=0.3, crush=0.2, fold=0.25)


def r_supersaw(P, w):
    P.set(table=0.0, pos=0.0, detn=0.75, uni=1.0, wide=0.55, sub=0.2, cut=0.65, poly=1.0)


def r_acid(P, w):
    P.set(table=0.0, ftype=0.0, res=0.78, cut=0.3, env_d=0.25, glid=0.3, poly=0.0, drv=0.5)
    P.mod("env", "c", 4)


def r_soft(P, w):
    P.set(drv=0.15, tilt=0.38, verb=0.35, shaper=0.0)


def r_glitch(P, w):
    # Random steps of the wavetable; random pitch steps only sharpened
    # the note.
    P.lfo(2, "random", "1/16", interp=0.0)
    P.mod("l2", "w", 3)


def r_alien(P, w):
    P.set(fshift=0.4, formant=0.7)


def r_robot(P, w):
    P.set(crush=0.3, formant=0.65, talk=0.7)
    P.talk_steps(1.0, 8)


def r_formant(P, w):
    P.set(formant=0.72)
    P.lfo(3, "tri", "1/4", interp=1.0)
    P.mod("l3", "w", 2)


def r_choir(P, w):
    P.set(ftype=1.0, vow=0.35, res=0.45, stack=0.75, uni=1.0, detn=0.55, poly=1.0,
          amp_a=0.35, amp_r=0.55, verb=0.5)


def r_chord(P, w):
    P.set(stack=1.0 if "minor" not in P.name else 0.75, poly=1.0, amp_d=0.4, amp_s=0.3)


def r_machine(P, w):
    P.lfo(1, "chop", "1/32", interp=0.0)
    P.mod("l1", "a", -4)


def r_drop(P, w):
    # A ramp from 0 up under a downward depth: the note falls away from
    # the key. A falling ramp under the same depth started the note far
    # below the key, where its first cycles were one long offset.
    P.lfo(1, "up", "1bar", interp=0.5, loop=False, trig=True)
    P.mod("l1", "p", -3)
    P.set(sub=0.8, cut=0.28)


def r_wide(P, w):
    P.set(wide=0.75, s_width=0.8, mono_lo=0.5)


def r_ott(P, w):
    P.set(ott=0.5, air=0.2)


def r_zap(P, w):
    P.set(penv=1.0, pdec=0.12, amp_d=0.2, amp_s=0.0, amp_r=0.08, poly=0.8)


def r_swarm(P, w):
    r_supersaw(P, w)
    # The noise is the swarm; random steps of the pitch, of one sign only,
    # sharpened its note.
    P.set(nois=0.15)


def r_haze(P, w):
    P.set(nois=0.3, amp_a=0.45, amp_r=0.6, verb=0.55, wide=0.6, cut=0.45, poly=1.0, drv=0.1)


def r_beacon(P, w):
    P.set(sync=0.3, s_mod=0.3, stack=0.25, verb=0.4, dely=0.35, cut=0.65, poly=0.6)


def r_chirp(P, w):
    P.set(penv=0.7, pdec=0.1, amp_d=0.2, amp_s=0.0, cut=0.6)


RULES = [
    (("wobble", "wub", "wob"), r_wobble),
    (("growl", "gnarl", "rasp", "throat"), r_growl),
    (("yoi",), r_yoi),
    (("reese",), r_reese),
    (("riddim",), r_riddim),
    (("talk", "talker", "talkbox", "voice", "speaker", "vox"), r_talk),
    (("vowel", "vowels"), r_vowel),
    (("screech", "shriek", "squeal"), r_screech),
    (("sync",), r_sync),
    (("lead", "hook", "anthem"), r_lead),
    (("pad",), r_pad),
    (("pluck", "tick", "pop"), r_pluck),
    (("stab",), r_stab),
    (("sub", "808", "boom"), r_sub),
    (("kick", "808"), r_kick),
    (("drop",), r_drop),
    (("fm",), r_fm),
    (("bell",), r_bell),
    (("metal",), r_metal),
    (("brass",), r_brass),
    (("comb",), r_comb),
    (("color", "colour", "future"), r_colour),
    (("fold",), r_fold),
    (("crushed", "crush", "static"), r_crush),
    (("shifted", "shifter", "barber"), r_shift),
    (("laser", "pew"), r_laser),
    (("zap",), r_zap),
    (("riser", "sweep"), r_riser),
    (("neuro", "complextro"), r_neuro),
    (("tear", "tearout", "savage", "mean", "razor", "toxic", "rotten", "burnt", "gravel",
      "molten", "heavy", "rapid"), r_dirty),
    (("supersaw", "detune", "saw"), r_supersaw),
    (("acid",), r_acid),
    (("gentle", "sweet", "soft", "satin", "velvet", "kind", "cotton", "whisper", "marble",
      "silver"), r_soft),
    (("glitch",), r_glitch),
    (("alien",), r_alien),
    (("robot",), r_robot),
    (("formant",), r_formant),
    (("choir",), r_choir),
    (("chord",), r_chord),
    (("machine",), r_machine),
    (("wide", "big", "room", "festival"), r_wide),
    (("electro", "fidget", "prog"), r_ott),
    (("swarm",), r_swarm),
    (("haze",), r_haze),
    (("beacon",), r_beacon),
    (("chirp",), r_chirp),
]

# Effect chains for the track; the effects are built by the workstation.
FX = {
    "growl": [("OTT", "depth=0.450 time=0.300")],
    "reese": [("Imager", "width=0.700 mono_below=0.400 out=0.500")],
    "neuro": [("Split_Drive", "drive=0.400 mode=0.000 tone=0.700"), ("OTT", "depth=0.500")],
    "tear out": [("Split_Drive", "drive=0.650 mode=0.500 tone=0.600")],
    "riddim": [("OTT", "depth=0.600 time=0.250")],
    "riddim 2": [("Transient", "attack=0.800 sustain=0.300")],
    "mid growl": [("Split_Drive", "split=0.350 drive=0.550 tone=0.650")],
    "rasp": [("OTT", "depth=0.700")],
    "gnarl": [("Split_Drive", "drive=0.700 mode=1.000 tone=0.500")],
    "supersaw": [("Imager", "width=0.800 mono_below=0.300")],
    "808 growl": [("Split_Drive", "drive=0.450 tone=0.550"), ("Transient", "attack=0.750")],
    "wide stab": [("Imager", "width=0.900 mono_below=0.350")],
    "thunder drop": [("OTT", "depth=0.550"), ("Imager", "width=0.650")],
    "molten metal": [("Split_Drive", "drive=0.600 mode=0.500")],
    "savage drop": [("OTT", "depth=0.650 upward=0.700")],
    "rapid metal": [("Transient", "attack=0.850 sustain=0.350")],
    "heavy haze": [("Imager", "width=0.750")],
    "chrome boom": [("Transient", "attack=0.800 sustain=0.450")],
    "rotten boom": [("Split_Drive", "drive=0.550 mode=1.000")],
    "hollow metal": [("Phaser", "rate=0.300 depth=0.600 mix=0.400")],
    "comb growl": [("OTT", "depth=0.500")],
    "comb screech": [("Split_Drive", "drive=0.500 tone=0.800")],
    "metal tearout": [("Split_Drive", "drive=0.750 mode=0.500 tone=0.600"), ("OTT", "depth=0.600")],
    "machine gun": [("Transient", "attack=0.900 sustain=0.200")],
    "complextro stab": [("OTT", "depth=0.600"), ("Transient", "attack=0.700")],
    "electro wob": [("OTT", "depth=0.550")],
    "big room lead": [("Imager", "width=0.850 mono_below=0.300")],
    "screech lead": [("OTT", "depth=0.500")],
    "kick bass": [("Transient", "attack=0.850 sustain=0.400")],
    "neuro reese": [("Split_Drive", "drive=0.500 tone=0.600"), ("Imager", "width=0.700")],
    "phaser growl": [("Phaser", "rate=0.350 depth=0.750 feedback=0.600 mix=0.500")],
    "flanged reese": [("Flanger", "delay=0.300 depth=0.650 rate=0.150 feedback=0.700 mix=0.500")],
    "brass growl": [("OTT", "depth=0.400"), ("Imager", "width=0.600")],
}


def build(name):
    P = Patch(name)
    words = name.replace("-", " ").split() + ([name] if " " in name else [])
    words = name.split()
    used = []
    for keys, rule in RULES:
        if any(k in words for k in keys) or any(" " in k and k in name for k in keys):
            rule(P, words)
            used.append(rule.__name__[2:])
    if not used:
        # A name without a known word is a bass of the growl family, told
        # apart by its offsets below.
        r_growl(P, words)
        used.append("growl")
    P.words = used
    # Offsets from the name: every preset its own.
    r = P.r
    for key, spread in (("pos", 0.12), ("cut", 0.06), ("res", 0.06), ("detn", 0.06),
                        ("drv", 0.06), ("vow", 0.08), ("wide", 0.05), ("verb", 0.04)):
        P.p[key] = min(1.0, max(0.0, P.p[key] + (r.u() - 0.5) * 2 * spread))
    P.p["glid"] = min(1.0, max(0.0, P.p["glid"] + (r.u() - 0.5) * 0.1))
    # Keep the level in range: hotter sounds get a lower output.
    heat = P.p["drv"] + P.p["mb drv"] + P.p["fold"] + P.p["ott"] * 0.5
    P.p["out"] = round(0.8 - 0.12 * max(0.0, heat - 0.6), 3)
    P.fx = FX.get(name, [])
    return P


def fmt(v):
    s = "%.3f" % v
    return "0.000" if s == "-0.000" else s


def section(P):
    lines = ["[%s]" % P.name, HEADER]
    if len(P.words) > 1:
        lines.append("# %s" % ", ".join(P.words))
    lines.append('name = "%s"' % P.name)
    lines.append("type = growl")
    pieces = []
    for key in NAMES:
        v = P.p[key]
        if fmt(v) != fmt(DEFAULTS[key]) or key in ("pos", "cut", "res", "drv"):
            pieces.append("%s=%s" % (key.replace(" ", "_"), fmt(v)))
    line = ""
    for piece in pieces:
        if line and len(line) + 1 + len(piece) > 88:
            lines.append(line)
            line = ""
        line = piece if not line else line + " " + piece
    if line:
        lines.append(line)
    for fx_name, args in P.fx:
        lines.append("fx %s %s" % (fx_name, args))
    return "\n".join(lines) + "\n"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "instruments", "zarad_presets.tovu")
    names = read_names(root)
    text = "\n".join(section(build(n)) for n in names)
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
