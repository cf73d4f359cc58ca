#!/usr/bin/env python3
"""Splits instruments/rodiv_e_gm.tovu into one patch file per program.

The song tools look for a part's General MIDI sound as a file of
instruments/GM whose name starts with the program number counted from 1 in
three digits and a blank ("049 String_Ensemble_1.tovu"). The bank stays the
one source of the sounds; this writes the folder into the run folder.

Usage: gen_gm_presets.py BANK_FILE OUT_FOLDER
"""
import os
import re
import sys


def split_bank(text):
    patches = {}
    current, lines = None, []
    for line in text.splitlines():
        m = re.fullmatch(r"\[(\d+)\]\s*", line)
        if m:
            if current is not None:
                patches[current] = lines
            current, lines = int(m.group(1)), []
        elif current is not None:
            lines.append(line)
    if current is not None:
        patches[current] = lines
    return patches


def file_name(program, lines):
    name = "Program %d" % (program + 1)
    for line in lines:
        m = re.match(r'\s*name\s*=\s*"([^"]*)"', line)
        if m:
            name = m.group(1)
            break
    safe = re.sub(r"[^A-Za-z0-9+\-]+", "_", name).strip("_") or "Program"
    return "%03d %s.tovu" % (program + 1, safe)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        patches = split_bank(f.read())
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for old in os.listdir(out):
        if old.endswith(".tovu"):
            os.remove(os.path.join(out, old))
    for program in sorted(patches):
        if not 0 <= program <= 127:
            continue
        body = "\n".join(patches[program]).strip("\n") + "\n"
        with open(os.path.join(out, file_name(program, patches[program])), "w", encoding="utf-8") as f:
            f.write(body)
    with open(os.path.join(out, ".written"), "w", encoding="utf-8") as f:
        f.write("%d\n" % len(patches))


if __name__ == "__main__":
    main()
