#!/usr/bin/env python3
"""Fails when a code block of docs/LANGUAGE.md differs from its golden program.

    python3 scripts/check_language_snippets.py

Every program of the language reference is a golden program,
tests/programs/lang-ref-*/, which the golden test runs and compares with its
expected output. The document shows those files; a marker line names the
file each block shows:

    <!-- file lang-ref-NAME main.tovu -->     a file of the case's tovu/ folder
    <!-- stdout lang-ref-NAME -->             the case's expected stdout
    <!-- stderr lang-ref-NAME -->             the case's expected stderr

followed by a fenced block (```tovu for a file, ```text for the others).
The check: every ```tovu block has a marker; each block is the named file
byte for byte (plus the final newline); every file of every lang-ref case's
tovu/ folder, and its stdout and stderr when not empty, is shown; every
environment line of a case other than TOVU_HEADLESS=1 appears in the
document as `KEY=VALUE`, so the reader can run it the same way.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DOC = ROOT / "docs/LANGUAGE.md"
PROGRAMS = ROOT / "tests/programs"
PREFIX = "lang-ref-"

MARKER = re.compile(r"^<!-- (file|stdout|stderr) (" + PREFIX + r"[a-z0-9-]+)(?: (\S+))? -->$")
FENCE = re.compile(r"^```\s*(\S*)")


def blocks(lines, errors):
    """(line number, marker tuple or None, fence language, text) per fenced block."""
    out = []
    i, pending = 0, None
    while i < len(lines):
        line = lines[i]
        m = MARKER.match(line)
        if m:
            if pending:
                errors.append(f"LANGUAGE.md:{pending[0]}: marker without a block")
            pending = (i + 1, m.groups())
            i += 1
            continue
        f = FENCE.match(line)
        if f:
            start, lang = i + 1, f.group(1)
            i += 1
            body = []
            while i < len(lines) and lines[i] != "```":
                body.append(lines[i])
                i += 1
            if i == len(lines):
                errors.append(f"LANGUAGE.md:{start}: block never closed")
            out.append((start, pending[1] if pending else None, lang, "\n".join(body) + "\n"))
            pending = None
        elif line.strip() and pending:
            errors.append(f"LANGUAGE.md:{pending[0]}: marker not followed by a block")
            pending = None
        i += 1
    return out


def main():
    errors = []
    doc = DOC.read_text(encoding="utf-8")
    shown = set()
    for line, marker, lang, text in blocks(doc.split("\n"), errors):
        if marker is None:
            if lang == "tovu":
                errors.append(f"LANGUAGE.md:{line}: a tovu block without a file marker")
            continue
        what, case, name = marker
        want_lang = "tovu" if what == "file" else "text"
        if lang != want_lang:
            errors.append(f"LANGUAGE.md:{line}: a {what} block is fenced ```{want_lang}")
        if (what == "file") != (name is not None):
            errors.append(f"LANGUAGE.md:{line}: a file marker names a file, the others do not")
            continue
        path = PROGRAMS / case / ("tovu/" + name if what == "file" else what)
        key = path.relative_to(PROGRAMS)
        if key in shown:
            errors.append(f"LANGUAGE.md:{line}: {key} is shown twice")
        shown.add(key)
        if not path.is_file():
            errors.append(f"LANGUAGE.md:{line}: no file tests/programs/{key}")
        elif path.read_text(encoding="utf-8") != text:
            errors.append(f"LANGUAGE.md:{line}: the block differs from tests/programs/{key}")

    for case in sorted(PROGRAMS.glob(PREFIX + "*")):
        wanted = [p for p in sorted((case / "tovu").rglob("*")) if p.is_file()]
        wanted += [case / n for n in ("stdout", "stderr") if (case / n).is_file() and (case / n).stat().st_size]
        for p in wanted:
            if p.relative_to(PROGRAMS) not in shown:
                errors.append(f"tests/programs/{p.relative_to(PROGRAMS)} is not shown in docs/LANGUAGE.md")
        env = case / "env"
        for entry in env.read_text(encoding="utf-8").split("\n") if env.is_file() else []:
            if entry and entry != "TOVU_HEADLESS=1" and f"`{entry}`" not in doc:
                errors.append(f"tests/programs/{case.name}/env: `{entry}` is not in docs/LANGUAGE.md")

    for e in errors:
        print(e, file=sys.stderr)
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    main()
