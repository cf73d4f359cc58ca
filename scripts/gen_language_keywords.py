#!/usr/bin/env python3
"""Writes the keyword table of docs/LANGUAGE.md from src/lang/keyword_forms.inc.

    python3 scripts/gen_language_keywords.py           # rewrite the table
    python3 scripts/gen_language_keywords.py --check   # fail when it is stale

keyword_forms.inc is what the lexer compiles, so the document lists exactly
the forms the lexer accepts. The table sits between the two marker lines
below; everything else in the document is left alone. Each kind's first
form is its English one (the name the parser uses for it); the other forms
are put in columns by their script, taken from their first letter.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCE = ROOT / "src/lang/keyword_forms.inc"
DOC = ROOT / "docs/LANGUAGE.md"

BEGIN = "<!-- keyword table: written by scripts/gen_language_keywords.py, do not edit by hand -->"
END = "<!-- end of keyword table -->"

FORM = re.compile(r'^TOVU_KEYWORD_FORM\("([^"]+)", (\w+), (true|false)\)$')

# (column title, code point ranges); a form goes to the first column one of
# whose ranges holds its first letter.
SCRIPTS = [
    ("Latin (French, German, Spanish, Portuguese)", [(0x41, 0x24F)]),
    ("Cyrillic (Russian)", [(0x400, 0x4FF)]),
    ("Devanagari (Hindi)", [(0x900, 0x97F)]),
    ("Thai", [(0xE00, 0xE7F)]),
    ("Hangul (Korean)", [(0x1100, 0x11FF), (0x3130, 0x318F), (0xAC00, 0xD7AF)]),
    ("Han and kana (Chinese, Japanese)", [(0x3040, 0x30FF), (0x3400, 0x4DBF), (0x4E00, 0x9FFF)]),
    ("Arabic script (Arabic, Persian, Urdu)", [(0x600, 0x6FF), (0x750, 0x77F), (0xFB50, 0xFEFF)]),
    ("Hebrew", [(0x590, 0x5FF)]),
]


def read_forms():
    """[(row title, [forms])] in the order of the source, one row per result."""
    rows = []
    for n, line in enumerate(SOURCE.read_text(encoding="utf-8").splitlines(), 1):
        if not line.startswith("TOVU_KEYWORD_FORM"):
            continue
        m = FORM.match(line)
        if not m:
            sys.exit(f"{SOURCE}:{n}: unreadable form line: {line}")
        text, kind, value = m.groups()
        title = f"`{kind}` ({value})" if kind == "Bool" else f"`{kind}`"
        if not rows or rows[-1][0] != title:
            if any(r[0] == title for r in rows):
                sys.exit(f"{SOURCE}:{n}: the forms of {title} are not together")
            rows.append((title, []))
        rows[-1][1].append(text)
    if not rows:
        sys.exit(f"{SOURCE}: no keyword forms")
    return rows


def column_of(form):
    letter = next((c for c in form if c != "_"), "_")
    for i, (_, ranges) in enumerate(SCRIPTS):
        if any(lo <= ord(letter) <= hi for lo, hi in ranges):
            return i
    sys.exit(f"no script column for the keyword form {form!r}")


def table(rows):
    head = ["Kind", "English"] + [title for title, _ in SCRIPTS]
    lines = [BEGIN, "", "| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    total = 0
    for title, forms in rows:
        english, others = forms[0], forms[1:]
        if not english.isascii():
            sys.exit(f"the first form of {title} is not English: {english!r}")
        cells = [[] for _ in SCRIPTS]
        for form in others:
            cells[column_of(form)].append(form)
        total += len(forms)
        cell_text = [", ".join(f"`{f}`" for f in c) for c in cells]
        lines.append("| " + " | ".join([title, f"`{english}`"] + cell_text) + " |")
    kinds = sum(1 for title, _ in rows if not title.startswith("`Bool`"))
    lines += ["", f"{total} forms: {kinds} keyword kinds and the two boolean literals.", "", END]
    return "\n".join(lines)


def render(doc):
    start, stop = doc.find(BEGIN), doc.find(END)
    if start < 0 or stop < start:
        sys.exit(f"{DOC}: the keyword table markers are missing")
    return doc[:start] + table(read_forms()) + doc[stop + len(END):]


def main():
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] and not check:
        sys.exit("usage: gen_language_keywords.py [--check]")
    doc = DOC.read_text(encoding="utf-8")
    new = render(doc)
    if check:
        if new != doc:
            sys.exit("docs/LANGUAGE.md: the keyword table is stale; run scripts/gen_language_keywords.py")
        return
    if new != doc:
        DOC.write_text(new, encoding="utf-8")


if __name__ == "__main__":
    main()
