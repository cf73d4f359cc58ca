#!/usr/bin/env python3
"""Writes instruments/razuv_bank.tovu: the 385 factory presets of Tovu Razuv.

Each section is "[<name>]", the comment line, a name line, "type = razuv" and
the parameters that differ from the instrument's defaults, written with
underscores for blanks and four decimals, on lines of at most 88 bytes.

A preset starts from the template of its sound family (lead, bass, pad...),
then the words of its name change what they describe (Supersaw, Sub,
Wobble, Hoover, Bell, Kick, Choir...), then a few small offsets drawn from a
hash of the name make every preset its own. The output is the same bytes on
every run: no clock, no random module, sorted iteration only.

Run from the repository root:  python3 scripts/gen_razuv_bank.py [output path]
"""
import os
import re
import sys
import zlib

# The catalogue and the bank order live once, in the instrument's source;
# they are read from there.
NAMES_SOURCE = os.path.join("src", "daw", "inst", "razuv_tables.cpp")


def read_names(root):
    """(catalogue as [(category, [names])], bank order) from the C++ tables."""
    with open(os.path.join(root, NAMES_SOURCE), encoding="utf-8") as f:
        src = f.read()
    cat_start = src.index("kCatalogue =")
    cat_text = "".join(re.findall(r'^\s*"((?:[^"\\]|\\.)*)"', src[cat_start:src.index(";", cat_start)],
                                  re.M)).replace("\\n", "\n")
    catalogue = []
    for line in cat_text.split("\n"):
        line = line.strip()
        if not line:
            continue
        if line.startswith("[") and line.endswith("]"):
            catalogue.append((line[1:-1], []))
        else:
            catalogue[-1][1].append(line)
    order_start = src.index("kBankOrder = {")
    order = re.findall(r'"((?:[^"\\]|\\.)*)"', src[order_start:src.index("};", order_start)])
    return catalogue, order


HEADER = "# Tovu Razuv patch - edit freely; load from the Parameters tab"

# The fixed parameters and their defaults, in vector order.
FIXED = [
    ("a wave", 0.3), ("a warp", 0.0), ("a uni", 0.34), ("a det", 0.25), ("a sprd", 0.6),
    ("a oct", 0.5), ("a fine", 0.5), ("a lvl", 0.8), ("b wave", 0.5), ("b warp", 0.0),
    ("b uni", 0.17), ("b det", 0.3), ("b sprd", 0.5), ("b oct", 0.5), ("b semi", 0.5),
    ("b fine", 0.5), ("b lvl", 0.0), ("mode", 0.0), ("amt", 0.5), ("sub", 0.2), ("sub w", 0.0),
    ("noise", 0.0), ("noise c", 0.3), ("hum", 0.0), ("hum d", 0.4), ("ftype", 0.25),
    ("cut", 0.7), ("res", 0.2), ("drive", 0.1), ("keytr", 0.5), ("fenv", 0.62), ("comb", 0.0),
    ("comb t", 0.5), ("comb fb", 0.5), ("amp a", 0.02), ("amp d", 0.4), ("amp s", 0.8),
    ("amp r", 0.3), ("flt a", 0.02), ("flt d", 0.4), ("flt s", 0.3), ("flt r", 0.3),
    ("l1 rate", 0.4), ("l1 shp", 0.0), ("l2 rate", 0.3), ("l2 shp", 0.25), ("glide", 0.0),
    ("bend", 0.5), ("whl", 0.0), ("drift", 0.3), ("vel", 0.5), ("out", 0.7), ("tempo", 0.57),
    ("scale", 0.0), ("root", 0.0), ("stretch", 0.5)] + [("t%d" % i, 0.5) for i in range(12)] + [
    ("hz mix", 0.0), ("hz 1", 0.75), ("hz 2", 0.6), ("ph mix", 0.0), ("ph rate", 0.3),
    ("ph dep", 0.6), ("ph fb", 0.4), ("ph st", 0.67), ("ch mix", 0.0), ("ch rate", 0.3),
    ("dl mix", 0.0), ("dl time", 0.57), ("dl fb", 0.4), ("rv mix", 0.15), ("rv size", 0.6),
    ("fmodel", 0.0), ("lad drv", 0.0), ("vsat", 0.0), ("vel cut", 0.5), ("blend", 0.5),
    ("osc rst", 0.0), ("l1 sync", 0.0), ("l2 sync", 0.0), ("clip", 0.0), ("warm", 0.0),
    ("air", 0.0), ("width", 0.5), ("mono lo", 0.0), ("a xuni", 0.0), ("b xuni", 0.0),
    ("l1 div", 0.0), ("l2 div", 0.0), ("a user", 0.0), ("b user", 0.0)]
assert len(FIXED) == 102

SOURCES = ["m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "l1", "l2", "vel", "key", "whl"]
DESTS = ["pit", "awv", "awp", "alv", "bwv", "bwp", "blv", "amt", "cut", "res", "drv", "cmb",
         "sub", "nos", "pan", "det", "bpt", "amp", "hum", "spr", "l1r", "l2r", "rvw", "dlw"]


def vector_names_and_defaults():
    out = list(FIXED)
    for m in range(1, 9):
        out += [("m%d len" % m, 0.2142857), ("m%d time" % m, 0.45), ("m%d loop" % m, 0.0),
                ("m%d int" % m, 0.5)]
        out += [("m%d x%d" % (m, i), i / 15.0) for i in range(16)]
        out += [("m%d y%d" % (m, i), 0.0) for i in range(16)]
    out += [("x %s%s" % (s, d), 0.5) for s in SOURCES for d in DESTS]
    assert len(out) == 702
    return out


VECTOR = vector_names_and_defaults()
DEFAULT = dict(VECTOR)

# Wave positions of the built-in shapes.
SINE, TRI, SAW, SQUARE, PULSE, ORGAN, BELL, VOCAL = [i / 7.0 for i in range(7)] + [1.0]


def attack(sec): return ((max(sec, 0.002) - 0.002) / 3.0) ** 0.5
def decay(sec): return ((max(sec, 0.01) - 0.01) / 4.0) ** 0.5
def release(sec): return ((max(sec, 0.01) - 0.01) / 5.0) ** 0.5
def semis(n): return 0.5 + n / 48.0
def octave(n): return 0.5 + n / 4.0
def cutoff(hz):
    import math
    return math.log2(hz / 20.0) / 10.0
def choice(i, n): return i / (n - 1.0)
def amount(a): return 0.5 + a / 2.0


def mod_env(p, m, values, seconds, loop=0, interp=1):
    """Modulator m steps through `values` over `seconds`."""
    import math
    n = len(values)
    p["m%d len" % m] = (n - 2) / 14.0
    p["m%d time" % m] = min(1.0, max(0.0, math.log2(seconds / 0.05) / 8.3))
    p["m%d loop" % m] = loop / 2.0
    p["m%d int" % m] = interp / 2.0
    for i, v in enumerate(values):
        p["m%d x%d" % (m, i)] = i / (n - 1.0)
        p["m%d y%d" % (m, i)] = v


TEMPLATES = {
    "lead": {"a wave": SAW, "a uni": 0.5, "a det": 0.3, "b lvl": 0.45, "b wave": SQUARE,
             "b semi": semis(12), "cut": 0.72, "res": 0.25, "amp a": attack(0.005),
             "amp s": 0.85, "amp r": release(0.25), "glide": 0.12, "dl mix": 0.14,
             "rv mix": 0.14, "sub": 0.1},
    "bass": {"a wave": SAW, "a oct": octave(-1), "a uni": 0.0, "sub": 0.6, "cut": 0.45,
             "fenv": 0.75, "flt d": decay(0.25), "flt s": 0.2, "amp a": attack(0.003),
             "amp s": 0.9, "amp r": release(0.12), "rv mix": 0.0, "drift": 0.1,
             "mono lo": 0.4, "ftype": choice(1, 5), "out": 0.66},
    "pluck": {"a wave": SAW, "a uni": 0.34, "amp a": attack(0.002), "amp d": decay(0.45),
              "amp s": 0.0, "amp r": release(0.3), "flt d": decay(0.25), "flt s": 0.0,
              "fenv": 0.85, "cut": 0.42, "rv mix": 0.2, "dl mix": 0.12},
    "pad": {"a wave": SAW, "a uni": 0.67, "a det": 0.35, "a sprd": 0.85, "b lvl": 0.4,
            "b wave": TRI, "b det": 0.4, "amp a": attack(0.8), "amp d": decay(1.5),
            "amp s": 0.85, "amp r": release(1.4), "cut": 0.56, "fenv": 0.56,
            "flt a": attack(1.2), "ch mix": 0.3, "rv mix": 0.4, "rv size": 0.8,
            "x l1awv": amount(0.15), "l1 rate": 0.25, "sub": 0.0},
    "stab": {"a wave": SAW, "a uni": 0.5, "a det": 0.32, "amp a": attack(0.002),
             "amp d": decay(0.3), "amp s": 0.15, "amp r": release(0.2), "cut": 0.6,
             "fenv": 0.78, "flt d": decay(0.2), "flt s": 0.1, "rv mix": 0.22},
    "arp": {"a wave": SQUARE, "a uni": 0.17, "amp a": attack(0.002), "amp d": decay(0.25),
            "amp s": 0.2, "amp r": release(0.15), "cut": 0.55, "fenv": 0.75,
            "flt d": decay(0.18), "flt s": 0.1, "dl mix": 0.3, "dl time": choice(2, 8),
            "rv mix": 0.15},
    "keys": {"a wave": TRI + 0.05, "a uni": 0.0, "b lvl": 0.3, "b wave": ORGAN,
             "b oct": octave(1), "amp a": attack(0.003), "amp d": decay(1.2), "amp s": 0.35,
             "amp r": release(0.4), "cut": 0.62, "fenv": 0.6, "sub": 0.0, "rv mix": 0.18,
             "vel": 0.8},
    "organ": {"a wave": ORGAN, "a uni": 0.0, "amp a": attack(0.004), "amp s": 1.0,
              "amp r": release(0.08), "cut": 0.8, "fenv": 0.5, "sub": 0.25, "ch mix": 0.3,
              "rv mix": 0.2},
    # B rings a tritone above the octave and a half (2.83 times the
    # fundamental): inharmonic, as bells are, and never a partial of A, whose
    # product with B would otherwise leave DC.
    "bell": {"a wave": BELL, "a uni": 0.0, "b lvl": 0.3, "b wave": SINE, "b semi": semis(18),
             "mode": choice(1, 6), "amt": 0.35, "amp a": attack(0.002), "amp d": decay(1.8),
             "amp s": 0.0, "amp r": release(1.5), "cut": 0.85, "sub": 0.0, "rv mix": 0.35,
             "rv size": 0.75},
    "strings": {"a wave": SAW, "a uni": 0.5, "a det": 0.28, "b lvl": 0.35, "b wave": SAW,
                "b fine": 0.53, "amp a": attack(0.35), "amp s": 0.9, "amp r": release(0.6),
                "cut": 0.58, "fenv": 0.52, "ch mix": 0.4, "rv mix": 0.3, "sub": 0.0},
    "choir": {"a wave": VOCAL, "a uni": 0.5, "a det": 0.25, "b lvl": 0.3, "b wave": VOCAL - 0.05,
              "amp a": attack(0.45), "amp s": 0.9, "amp r": release(0.8), "cut": 0.62,
              "fenv": 0.5, "ch mix": 0.35, "rv mix": 0.4, "sub": 0.0},
    "kick": {"a wave": SINE, "a uni": 0.0, "sub": 0.0, "amp a": attack(0.001),
             "amp d": decay(0.35), "amp s": 0.0, "amp r": release(0.15), "cut": 0.9,
             "drive": 0.3, "rv mix": 0.0, "drift": 0.0, "x m1pit": amount(0.9), "out": 0.75},
    "noise": {"a lvl": 0.0, "sub": 0.0, "noise": 0.9, "noise c": 0.1, "ftype": choice(3, 5),
              "cut": 0.82, "amp a": attack(0.001), "amp d": decay(0.06), "amp s": 0.0,
              "amp r": release(0.05), "rv mix": 0.08, "drift": 0.0},
    "fx": {"a wave": SAW, "noise": 0.35, "noise c": 0.5, "amp a": attack(0.2), "amp s": 0.8,
           "amp r": release(1.2), "ph mix": 0.4, "rv mix": 0.45, "rv size": 0.85,
           "x m1pit": amount(0.5), "x l1cut": amount(0.3)},
    "drone": {"a wave": SAW + 0.05, "a uni": 0.5, "hum": 0.3, "amp a": attack(1.5),
              "amp s": 0.9, "amp r": release(2.0), "cut": 0.45, "res": 0.4,
              "x l1cut": amount(0.2), "l1 rate": 0.15, "rv mix": 0.55, "rv size": 0.92,
              "comb": 0.2},
}

CATEGORY_TEMPLATE = {
    "HyperPop": "lead", "Deep House": "keys", "Disco": "strings", "Dance": "lead",
    "EDM": "lead", "Industrial": "bass", "Atmos & Space": "pad", "Synthwave": "lead",
    "Lo-Fi": "keys", "Pads": "pad", "Leads": "lead", "Basses": "bass", "Plucks": "pluck",
    "Stabs": "stab", "Arps & Sequences": "arp", "Keys & Organs": "keys",
    "Bells & Mallets": "bell", "Strings & Orchestra": "strings", "Vocals & Choir": "choir",
    "Drums & Percussion": "noise", "FX & Textures": "fx", "Microtonal": "pad",
}

# The word that names a family wins over the category where both speak.
WORD_TEMPLATE = [
    ("Kick", "kick"), ("808", "kick"), ("Drum", "kick"), ("Bass", "bass"), ("Sub", "bass"),
    ("Pad", "pad"), ("Pluck", "pluck"), ("Stab", "stab"), ("Arp", "arp"),
    ("Sequence", "arp"), ("Seq", "arp"), ("Bell", "bell"), ("Bells", "bell"), ("Gong", "bell"),
    ("Organ", "organ"), ("Orgel", "organ"), ("Hammond", "organ"), ("Accordiola", "organ"),
    ("Piano", "keys"), ("Rhodes", "keys"), ("EP", "keys"), ("Keys", "keys"), ("Clav", "keys"),
    ("Choir", "choir"), ("Vox", "choir"), ("Strings", "strings"), ("String", "strings"),
    ("Lead", "lead"), ("Drone", "drone"), ("Hihat", "noise"), ("Snare", "noise"),
    ("Clap", "noise"), ("Perc", "noise"),
]


def apply_words(p, words, name):
    w = set(words)
    def has(*xs): return any(x in w for x in xs)
    if has("Supersaw", "Festival", "Trance", "Uplift", "Anthem", "Hands", "Euro", "Eurodance"):
        p.update({"a wave": SAW, "a uni": 1.0, "a xuni": 0.35, "a det": 0.45, "a sprd": 0.95})
    if has("Saw", "Nightcore"):
        p["a wave"] = SAW
    if has("Sine", "Mellow", "Soft", "Tender", "Smoothy"):
        p.update({"a wave": SINE + 0.04, "a uni": 0.0, "cut": p.get("cut", 0.7) - 0.08})
    if has("Square", "Pulse", "Chip", "Pixel", "Gamer", "Arcade", "Nyan", "Chipmunk", "8th"):
        p.update({"a wave": SQUARE if "Square" in w else PULSE, "a uni": 0.0, "drift": 0.0})
    if has("Wobble", "Wob", "Wub", "Dubstep", "Brostep", "Steppy", "Riddim", "Wah", "Wriggle"):
        p.update({"l1 div": 6 / 16.0, "x l1cut": amount(0.45), "res": 0.45,
                  "ftype": choice(1, 5), "cut": 0.4})
    if has("Hoover"):
        p.update({"mode": choice(2, 6), "amt": 0.55, "a uni": 0.83, "a det": 0.5,
                  "b lvl": 0.5, "b oct": octave(-1), "glide": 0.2})
    if has("Reese", "Neuro", "Growler", "Filthy", "Nasty", "Dirty", "Grunge", "Gnash", "Knarzy",
           "Greasy", "Fuzzy", "Face", "Grinder", "Distorted"):
        p.update({"drive": 0.55, "vsat": 0.45, "b lvl": 0.6, "b wave": SAW, "b fine": 0.53,
                  "fmodel": 1.0, "lad drv": 0.4})
    if has("Glass", "Crystal", "Ice", "Glitter", "Interstellar", "Satellite"):
        p.update({"a wave": BELL, "b lvl": 0.25, "b wave": SINE, "air": 0.4})
        # An octave on top of a bell's B (2.83 times A) lands near 17/3 of
        # A, and the pair then sounds a twelfth below the note.
        if p.get("b semi", 0.5) == 0.5:
            p["b oct"] = octave(1)
    if has("Choir", "Vox", "Vocal", "Ahh", "Voice", "Monk", "Autotune", "Diva"):
        p.update({"a wave": VOCAL, "x l1awv": amount(0.1)})
    if has("Dark", "Deep", "Warm", "Black", "Void", "Velvet", "Gotham", "Netherworld"):
        p["cut"] = p.get("cut", 0.7) - 0.12
        p["warm"] = 0.3
    if has("Heaven", "Heavens", "Starlight", "Fairy", "Sunroom", "Aurora", "Bright", "Sugar",
           "Candy", "Air"):
        p["air"] = 0.45
        p["cut"] = p.get("cut", 0.7) + 0.08
    if has("Wide", "Stellar", "Ensemble"):
        p.update({"a sprd": 1.0, "width": 0.8})
    if has("Gated", "Sidechain", "Pump", "Chain", "Offbeat", "Bounce"):
        mod_env(p, 2, [1.0, 1.0, 0.0, 0.0], 0.43, loop=1, interp=0)
        p["x m2amp"] = amount(-0.8)
    if has("Phaser", "Helicopter", "Motor", "Circulating", "Tunnel"):
        p.update({"ph mix": 0.6, "ph rate": 0.45, "ph fb": 0.6})
    if has("Chorus", "Disco", "Philly", "Lush", "Lazy", "Orkestro", "Symphonic"):
        p.update({"ch mix": 0.45, "ch rate": 0.35})
    if has("Distance", "Echo", "Dub", "Dubble", "Ghost", "Radio", "Delay"):
        p.update({"dl mix": 0.38, "dl fb": 0.55})
    if has("Space", "Spacey", "Nebula", "Cosmic", "Orbit", "Galaxy", "Horizon", "Lunar",
           "Solar", "Zero", "Equinox", "Atlantis", "Aquarius", "Oblivion", "Dreamland",
           "Mirage", "Cathedral", "Church", "Mist", "Ether"):
        # A bass in a room that size holds its first half-wave as an
        # offset through the tail; its room is smaller.
        p.update({"rv mix": 0.55, "rv size": 0.8 if "Bass" in w else 0.92})
    if has("Laser", "Zap", "Sword", "Pew"):
        mod_env(p, 1, [1.0, 0.0], 0.12)
        p["x m1pit"] = amount(0.8)
    # "Hands Up" names the trance style, not a rising sound.
    if has("Riser", "Rise", "Power") or ("Up" in w and "Hands" not in w):
        mod_env(p, 1, [0.0, 1.0], 2.5)
        p["x m1pit"] = amount(0.5)
        p["x m1cut"] = amount(0.4)
    if has("Down", "Fall", "Drop", "Stop", "Drag"):
        mod_env(p, 1, [0.0, -1.0], 1.2)
        p["x m1pit"] = amount(0.5)
    if has("Octave"):
        p.update({"b lvl": 0.6, "b wave": p.get("a wave", SAW), "b oct": octave(1)})
    if has("Ring", "Metal", "Metallic", "Steel", "Clang", "Machine", "Robot", "Rust",
           "Factory", "Concrete", "Steampunk", "Waspinator"):
        # B an octave up: the ring's sum and difference tones fall on A's
        # own harmonics; a fifth put the note's pitch an octave below
        # where it is played.
        p.update({"mode": choice(1, 6), "amt": 0.65, "b lvl": 0.45, "b wave": SQUARE,
                  "b semi": semis(12)})
    if has("Sync", "Screaming", "Hard", "Hardstyle", "Hardcore", "Super", "Perfecto"):
        p.update({"mode": choice(3, 6), "amt": 0.45, "b lvl": 0.0, "x m1amt": amount(0.3)})
        mod_env(p, 1, [1.0, 0.0], 0.4)
    if has("Glitch", "Bit", "Buggy", "Broken", "TV", "Blue", "Cubist", "Zombitronic",
           "Tronic", "Poltergeist"):
        # B an octave and a fifth up (three times A): a partial of A, so
        # the XOR keeps A's period; a fourth would put the note's pitch a
        # twelfth below where it is played.
        p.update({"mode": choice(4, 6), "amt": 0.7, "b lvl": 0.4, "b wave": PULSE,
                  "b semi": semis(19)})
    if has("Comb", "Harp", "Strum", "Guitar", "Koto", "Tropical", "Drip", "Water"):
        p.update({"comb": 0.45, "comb fb": 0.7})
    if has("Hum", "Drone", "Analog", "Mass", "Machine"):
        p["hum"] = 0.35
    if has("Noise", "Rain", "Wind", "Dust", "Storm", "Breath", "Flutes", "Snake", "Radio",
           "Vinyl", "Tape"):
        p["noise"] = max(p.get("noise", 0.0), 0.25)
        p["noise c"] = 0.7
    if has("Lo-Fi", "Dusty", "Vinyl", "Tape", "Old", "Oldskool", "Retro", "Eighties"):
        p.update({"drift": 0.8, "warm": 0.45, "cut": p.get("cut", 0.7) - 0.08})
    if has("Sweep", "Filter", "Smear", "Swell", "Bloom", "Moving", "Wash"):
        mod_env(p, 3, [0.0, 1.0, 0.2], 3.0)
        p["x m3cut"] = amount(0.45)
    if has("Slap", "Punch", "Funk", "Funky", "Bajo", "Donk", "Bubble", "Rubber", "Gum"):
        p.update({"fenv": 0.9, "flt d": decay(0.12), "res": 0.5})
    if has("Brass", "Horn", "Train", "Viking"):
        p.update({"a wave": SAW, "amp a": attack(0.04), "flt a": attack(0.08), "fenv": 0.8,
                  "cut": 0.45, "b lvl": 0.35, "b wave": SAW, "b fine": 0.52})
    if has("Flute", "Flutes", "Whistle", "Harmonica", "Basson", "Reed"):
        p.update({"a wave": TRI if "Reed" not in w and "Basson" not in w else SQUARE,
                  # A player's vibrato, about five a second: at one a second
                  # a held note spent its first half second on one side of
                  # the pitch.
                  "a uni": 0.0, "x l1pit": amount(0.01), "l1 rate": 0.74, "amp a": attack(0.06)})
    if has("Kick", "808"):
        mod_env(p, 1, [1.0, 0.0], 0.07 if "Long" not in w else 0.15)
    if has("Long", "Slow", "Lazy"):
        p["amp r"] = release(1.8)
        p["amp d"] = decay(2.5)
    if has("Short", "Shorty", "Tiny", "Closed", "Snap", "Ploc"):
        p["amp d"] = decay(0.08)
        p["amp r"] = release(0.05)
    if has("Open"):
        p["amp d"] = decay(0.35)
    if has("Clap", "Snare"):
        p.update({"a lvl": 0.4, "a wave": TRI, "noise c": 0.4, "cut": 0.7, "ftype": choice(2, 5)})
    if has("Psy", "Acid", "Melbourne", "Techno", "Sweat", "Rolling"):
        p.update({"fmodel": 1.0, "res": 0.55, "fenv": 0.85, "flt d": decay(0.15)})
    if has("Two"):
        p["a warp"] = 0.25
    if has("Three"):
        p["a warp"] = 0.45
    if has("Four"):
        p["b warp"] = 0.35
    if has("Tuned"):
        p["b semi"] = semis(12)
        p["b lvl"] = 0.4


MICROTONAL = {  # name -> tuning choice
    "19 EDO Glass": 1, "Slendro Pad": 11, "Quarter Lead": 3, "Pad of Many 31 EDO": 4,
    "Bell 22 Shruti": 2, "Pluck Just Intonation": 7, "Pelog Dreamers": 12,
}
# Presets elsewhere whose names call for a tuning of their own.
OTHER_TUNINGS = {"Bohlen Drone": 10}


def jitter(name):
    """Small, fixed offsets from a hash of the name: no two presets coincide.
    None of the tuning: an offset of A's fine tune put notes up to 5 cents
    off, half the margin a note has before it sounds out of tune."""
    h = zlib.crc32(name.encode("utf-8"))
    def part(shift, span):
        return (((h >> shift) & 0xFF) / 255.0 - 0.5) * span
    return {"a wave": part(0, 0.06), "cut": part(8, 0.08), "rv size": part(16, 0.12),
            "l1 rate": part(24, 0.2)}


def build(name, category):
    words = name.replace("-", " ").split()
    p = {}
    family = CATEGORY_TEMPLATE[category]
    for word, fam in WORD_TEMPLATE:
        if word in words:
            family = fam
            break
    p.update(TEMPLATES[family])
    apply_words(p, words, name)
    choice_i = MICROTONAL.get(name, OTHER_TUNINGS.get(name))
    if category == "Microtonal" and choice_i is None:
        sys.exit("microtonal preset without a tuning: " + name)
    if choice_i is not None:
        p["scale"] = choice_i / 15.0
    for k, d in jitter(name).items():
        p[k] = p.get(k, DEFAULT[k]) + d
    # A pluck's filter envelope closes onto its cut-off within the note:
    # closing onto a cut-off under 0.4 sweeps the filter's phase over the
    # note's first harmonics and pulls the note flat.
    if family == "pluck":
        p["cut"] = max(p["cut"], 0.4)
    for k in list(p):
        if k not in DEFAULT:
            sys.exit("%s: unknown key %s" % (name, k))
        p[k] = min(1.0, max(0.0, p[k]))
    return [(k, p[k]) for k, _ in VECTOR if k in p and abs(p[k] - DEFAULT[k]) >= 0.00005]


def write_section(name, params):
    out = ["[%s]" % name, HEADER, 'name = "%s"' % name, "type = razuv"]
    line = ""
    for key, value in params:
        piece = "%s=%.4f " % (key.replace(" ", "_"), value)
        if line and len(line) + len(piece) > 88:
            out.append(line.rstrip(" "))
            line = ""
        line += piece
    if line:
        out.append(line.rstrip(" "))
    return "\n".join(out) + "\n"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    catalogue, bank_order = read_names(root)
    category_of = {}
    for cat, names in catalogue:
        for n in names:
            category_of[n] = cat
    assert len(bank_order) == 385 and sorted(bank_order) == sorted(category_of)
    seen = {}
    sections = []
    for name in bank_order:
        params = build(name, category_of[name])
        key = tuple(params)
        if key in seen:
            sys.exit("%s sets the same values as %s" % (name, seen[key]))
        seen[key] = name
        sections.append(write_section(name, params))
    text = "\n".join(sections)
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "instruments", "razuv_bank.tovu")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    print("wrote %s: %d presets, %d bytes" % (path, len(sections), len(text.encode("utf-8"))))


if __name__ == "__main__":
    main()
