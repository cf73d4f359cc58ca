#!/usr/bin/env python3
"""Writes the genre drum kits of Tovu Rozuziro into instruments/.

One patch file per kit ("Kit_House_909.tovu" for "Kit House 909"), directly
in the instruments folder with the type line "drums", where the preset
lookup of kind "drums" lists them. Each kit is written as the settings it
changes against the instrument's defaults: "<piece>.<setting>" for the
eight pieces and "bus.<setting>" for the drum bus. Run from anywhere:

    python3 scripts/gen_drum_kits.py
"""
import os
import sys

PIECES = ("kick", "snare", "tom", "closed_hat", "open_hat", "crash", "ride", "clap")
BUS = ("duck", "room", "glue", "smash", "tape", "boom", "air")

# Character of each kit: settings per piece and on the bus. Values are the
# instrument's 0..1 controls; anything not named keeps its default. A deep
# kick's first half-wave is a pulse of one sign, and the room's combs hold
# it as an offset through the tail: the kits with the deepest kicks keep
# their room at or below about 0.4.
KITS = {
    "Kit House 909": {
        "kick": {"tune": 0.40, "decay": 0.55, "click": 0.60, "sweep": 0.55, "drive": 0.20},
        "snare": {"tone": 0.55, "snap": 0.55, "decay": 0.45},
        "closed_hat": {"decay": 0.35, "tone": 0.65},
        "open_hat": {"decay": 0.55, "tone": 0.65},
        "clap": {"decay": 0.50, "level": 0.85},
        "bus": {"glue": 0.35, "room": 0.15, "air": 0.55},
    },
    "Kit Electro 808": {
        "kick": {"tune": 0.30, "decay": 0.80, "click": 0.25, "sub": 0.55, "sweep": 0.40},
        "snare": {"tone": 0.45, "snap": 0.45, "body": 0.60},
        "closed_hat": {"decay": 0.25, "tone": 0.70, "analog": 0.50},
        "clap": {"decay": 0.55, "level": 0.85},
        "bus": {"glue": 0.25, "boom": 0.60},
    },
    "Kit UK Garage": {
        "kick": {"tune": 0.42, "decay": 0.45, "click": 0.55},
        "snare": {"tone": 0.60, "snap": 0.65, "decay": 0.35},
        "closed_hat": {"decay": 0.30, "tone": 0.70, "human": 0.35},
        "bus": {"glue": 0.30, "room": 0.20, "air": 0.58},
    },
    "Kit Trap": {
        "kick": {"tune": 0.28, "decay": 0.85, "sub": 0.65, "click": 0.35, "drive": 0.25},
        "snare": {"tone": 0.55, "snap": 0.70, "decay": 0.40},
        "closed_hat": {"decay": 0.20, "tone": 0.75},
        "clap": {"decay": 0.45, "level": 0.90},
        "bus": {"glue": 0.30, "boom": 0.62, "air": 0.55},
    },
    "Kit Techno Hard": {
        "kick": {"tune": 0.38, "decay": 0.60, "click": 0.70, "drive": 0.55, "hardness": 0.70},
        "snare": {"tone": 0.40, "drive": 0.35},
        "closed_hat": {"decay": 0.30, "hardness": 0.85},
        "ride": {"decay": 0.45},
        "bus": {"glue": 0.45, "smash": 0.30, "room": 0.20},
    },
    "Kit Drum and Bass": {
        "kick": {"tune": 0.48, "decay": 0.40, "click": 0.65},
        "snare": {"tune": 0.58, "tone": 0.65, "snap": 0.70, "decay": 0.40},
        "closed_hat": {"decay": 0.25, "tone": 0.72},
        "ride": {"decay": 0.50},
        "bus": {"glue": 0.35, "smash": 0.25, "air": 0.56},
    },
    "Kit Industrial": {
        "kick": {"tune": 0.36, "drive": 0.65, "hardness": 0.75, "fold": 0.30},
        "snare": {"drive": 0.55, "tone": 0.35, "ring": 0.40},
        "tom": {"drive": 0.40},
        "bus": {"smash": 0.45, "tape": 0.40, "room": 0.30},
    },
    "Kit Boom Bap": {
        "kick": {"tune": 0.40, "decay": 0.55, "analog": 0.45, "click": 0.45},
        "snare": {"tone": 0.45, "body": 0.60, "decay": 0.50},
        "closed_hat": {"decay": 0.35, "tone": 0.55, "human": 0.40},
        "bus": {"tape": 0.40, "glue": 0.30, "air": 0.45},
    },
    # The genre table names it "Kit Lo-Fi Hip-Hop", the sound catalogue
    # "Kit LoFi": the file's stem gives one name, its name line the other.
    "Kit LoFi": {
        "kick": {"tune": 0.42, "decay": 0.45, "analog": 0.60, "click": 0.30},
        "snare": {"tone": 0.40, "decay": 0.45, "analog": 0.50},
        "closed_hat": {"decay": 0.30, "tone": 0.45},
        "bus": {"tape": 0.60, "air": 0.38, "room": 0.20},
    },
    "Kit Brushes": {
        "kick": {"tune": 0.48, "decay": 0.40, "click": 0.20, "level": 0.80},
        "snare": {"tone": 0.30, "snap": 0.25, "decay": 0.65, "wires": 0.70},
        "ride": {"decay": 0.60, "tone": 0.45},
        "closed_hat": {"decay": 0.40, "tone": 0.40},
        "bus": {"room": 0.35, "air": 0.45},
    },
    "Kit Jazz": {
        "kick": {"tune": 0.52, "decay": 0.45, "click": 0.30, "level": 0.80},
        "snare": {"tune": 0.60, "tone": 0.50, "wires": 0.55},
        "ride": {"decay": 0.70, "tone": 0.55},
        "tom": {"tune": 0.55},
        "bus": {"room": 0.40},
    },
    "Kit Funk": {
        "kick": {"tune": 0.45, "decay": 0.45, "click": 0.50},
        "snare": {"tune": 0.58, "tone": 0.60, "snap": 0.60, "decay": 0.40},
        "closed_hat": {"decay": 0.30, "tone": 0.60, "human": 0.35},
        "bus": {"glue": 0.30, "room": 0.25, "tape": 0.25},
    },
    "Kit Rock": {
        "kick": {"tune": 0.44, "decay": 0.50, "click": 0.55, "body": 0.60},
        "snare": {"tone": 0.55, "body": 0.62, "decay": 0.55},
        "tom": {"decay": 0.60},
        "crash": {"decay": 0.60},
        "bus": {"room": 0.35, "glue": 0.35},
    },
    "Kit Stadium Rock": {
        "kick": {"tune": 0.42, "decay": 0.55, "click": 0.55, "body": 0.62},
        "snare": {"tone": 0.55, "body": 0.65, "decay": 0.65},
        "tom": {"decay": 0.65},
        "crash": {"decay": 0.70},
        "bus": {"room": 0.30, "glue": 0.40, "smash": 0.20},
    },
    "Kit Metal": {
        "kick": {"tune": 0.46, "decay": 0.35, "click": 0.80, "hardness": 0.75},
        "snare": {"tone": 0.60, "snap": 0.65, "body": 0.60},
        "crash": {"decay": 0.55},
        "bus": {"glue": 0.45, "smash": 0.30, "room": 0.25},
    },
    "Kit New Wave": {
        "kick": {"tune": 0.42, "decay": 0.50, "analog": 0.40},
        "snare": {"tone": 0.50, "decay": 0.60, "tail": 0.45},
        "tom": {"analog": 0.50, "sweep": 0.55},
        "bus": {"room": 0.38, "glue": 0.30},
    },
    "Kit Hyperpop": {
        "kick": {"tune": 0.35, "decay": 0.70, "drive": 0.50, "sub": 0.50},
        "snare": {"tone": 0.65, "snap": 0.75, "drive": 0.30},
        "closed_hat": {"decay": 0.20, "tone": 0.80},
        "clap": {"level": 0.90},
        "bus": {"smash": 0.35, "air": 0.62, "boom": 0.58},
    },
    "Kit Dembow": {
        "kick": {"tune": 0.38, "decay": 0.60, "click": 0.45, "sub": 0.45},
        "snare": {"tone": 0.55, "snap": 0.60, "decay": 0.35},
        "closed_hat": {"decay": 0.25},
        "bus": {"glue": 0.30, "boom": 0.56},
    },
    "Kit Dub": {
        "kick": {"tune": 0.36, "decay": 0.65, "sub": 0.50, "click": 0.30},
        "snare": {"tone": 0.45, "decay": 0.55, "tail": 0.50},
        "closed_hat": {"decay": 0.35, "tone": 0.50},
        "bus": {"room": 0.28, "tape": 0.35, "boom": 0.58},
    },
    "Kit Afro Percussion": {
        "kick": {"tune": 0.46, "decay": 0.45, "level": 0.85},
        "tom": {"tune": 0.58, "decay": 0.50, "tone": 0.60},
        "snare": {"tone": 0.55, "decay": 0.40},
        "closed_hat": {"decay": 0.30, "human": 0.40},
        "bus": {"room": 0.30, "air": 0.52},
    },
    "Deep 808": {
        "kick": {"tune": 0.26, "decay": 0.92, "sub": 0.75, "click": 0.30, "sweep": 0.35},
        "snare": {"tone": 0.50, "snap": 0.65},
        "closed_hat": {"decay": 0.20, "tone": 0.75},
        "clap": {"level": 0.90},
        "bus": {"boom": 0.66, "glue": 0.25},
    },
}


def number(v):
    return f"{v:.3f}"


NAME_LINES = {"Kit LoFi": "Kit Lo-Fi Hip-Hop"}


def kit_text(name, kit):
    settings = []
    for piece in PIECES:
        for key, value in kit.get(piece, {}).items():
            settings.append(f"{piece}.{key}={number(value)}")
    for key, value in kit.get("bus", {}).items():
        assert key in BUS, key
        settings.append(f"bus.{key}={number(value)}")
    lines = ["# Tovu Rozuziro patch \u2014 edit freely; load from the Instrument tab",
             f'name = "{NAME_LINES.get(name, name)}"', "type = drums"]
    line = ""
    for s in settings:
        if line and len(line) + len(s) + 1 > 88:
            lines.append(line)
            line = ""
        line = s if not line else line + " " + s
    if line:
        lines.append(line)
    return "\n".join(lines) + "\n"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "instruments")
    for name, kit in KITS.items():
        path = os.path.join(folder, name.replace(" ", "_") + ".tovu")
        with open(path, "w", encoding="utf-8") as f:
            f.write(kit_text(name, kit))


if __name__ == "__main__":
    main()
