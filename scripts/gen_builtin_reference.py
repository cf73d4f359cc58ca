#!/usr/bin/env python3
"""Writes docs/BUILTINS.md, the built-in reference, from the names the built
library serves and the signature rows in docs/builtins/*.txt.

    python3 scripts/gen_builtin_reference.py [--listing PATH]          # rewrite it
    python3 scripts/gen_builtin_reference.py --check [--listing PATH]  # fail when stale

PATH is the built `builtin_listing` helper (tests/reference/builtin_listing.cpp)
or a file of its output; by default the helper of build/ci, else of
build/release. The listing names every built-in with its family, capability
and every other name; the core table's own headings (src/runtime/
builtin_names.txt) group the core built-ins.

A signature row, one line in any file of docs/builtins/:

    name | arguments | answer | what it does

by the built-in's canonical name; arguments separated by ", ", an optional
one as `name?`, a variadic one as `name...`, "-" for none. Lines starting
with "#" are comments; blank lines are ignored. A built-in without a row is
listed as "not yet described". --check fails when the document differs from
what would be written, or when a row is malformed, names no built-in (or
an alias instead of the canonical name), or repeats a built-in; it prints how
many built-ins have no row yet.
"""
import os
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
NAMES = ROOT / "src/runtime/builtin_names.txt"
ROWS_DIR = ROOT / "docs/builtins"
TARGET = ROOT / "docs/BUILTINS.md"
DEFAULT_LISTINGS = [ROOT / "build/ci/tests/builtin_listing", ROOT / "build/release/tests/builtin_listing"]

# The families outside the core table, in the order the document shows
# them, with their headings; the workstation's prefix families follow under
# one heading of their own.
FAMILIES = [
    ("threads and channels", "Threads, channels and the shared store"),
    ("byte encodings and system state", "Byte encodings, big numbers, hex files and system state"),
    ("video", "Video (answers fixed values: playback is not built in)"),
    ("store", "The workstation's key-value store (st_)"),
    ("pixel canvas", "The pixel canvas (px_)"),
    ("body", "Body sculpting (body_)"),
    ("game", "Game scenes, collisions and particles (tm_, coll_, pfx_)"),
    ("p2p", "Peer-to-peer network (p2p_)"),
    ("shapes", "Named 3-D shapes"),
    ("workstation files and dialogs", "Workstation files and dialogs (fs_, dlg_)"),
]
WORKSTATION = "Workstation commands (daw_)"
NOT_DESCRIBED = "not yet described"


def fail(text):
    sys.exit("gen_builtin_reference: " + text)


def read_listing(path):
    path = Path(path)
    if not path.exists():
        fail(f"no listing at {path}: build the builtin_listing target first")
    if os.access(path, os.X_OK) and not path.suffix:
        env = dict(os.environ)
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        run = subprocess.run([str(path)], capture_output=True, env=env, check=False)
        if run.returncode != 0:
            fail(f"{path} failed ({run.returncode}): {run.stderr.decode('utf-8', 'replace')[-400:]}")
        text = run.stdout.decode("utf-8")
    else:
        text = path.read_text(encoding="utf-8")
    builtins = []
    for line_no, line in enumerate(text.splitlines(), 1):
        fields = line.split("\t")
        if len(fields) < 4:
            fail(f"listing line {line_no} has {len(fields)} fields: {line!r}")
        family, name, cap, state = fields[:4]
        builtins.append({"family": family, "name": name, "cap": cap, "state": state, "aliases": fields[4:]})
    return builtins


def core_groups():
    """The heading of every canonical name of the core table."""
    groups, heading, in_heading = {}, "Other core built-ins", False
    for line in NAMES.read_text(encoding="utf-8").splitlines():
        if line.startswith("## "):
            if not in_heading:
                heading = line[3:].strip()
            in_heading = True
            continue
        in_heading = False
        m = re.match(r"^- `([^`]+)`", line)
        if m:
            groups[m.group(1)] = tidy_heading(heading)
    return groups


def tidy_heading(text):
    # Whether a built-in is built is told per built-in; a heading's own
    # explanation belongs to the name table.
    text = text.replace(" (not built yet)", "")
    if ": " in text:
        text = text.split(": ", 1)[0]
    return text


def read_rows(known, aliases, rows_dir=ROWS_DIR):
    rows, errors = {}, []
    for path in sorted(Path(rows_dir).glob("*.txt")):
        for line_no, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if not line.strip() or line.startswith("#"):
                continue
            where = f"{path.relative_to(ROOT) if path.is_relative_to(ROOT) else path}:{line_no}"
            fields = [f.strip() for f in line.split(" | ")]
            if len(fields) != 4 or not all(fields):
                errors.append(f"{where}: not a row of four fields: {line}")
                continue
            name = fields[0]
            if name not in known:
                hint = f" (an alias of {aliases[name]})" if name in aliases else ""
                errors.append(f"{where}: no built-in is called {name}{hint}")
                continue
            if name in rows:
                errors.append(f"{where}: {name} already has a row at {rows[name]['where']}")
                continue
            rows[name] = {"args": fields[1], "answer": fields[2], "does": fields[3], "where": where}
    return rows, errors


def anchor(heading):
    slug = re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-")
    return slug


def md(text):
    # The rows are plain text; a "<" could open an HTML tag in the document.
    return text.replace("<", "&lt;")


def entry(b, rows):
    row = rows.get(b["name"])
    args = "" if row is None or row["args"] == "-" else md(row["args"])
    head = f"- **`{b['name']}`**({args})"
    if row is None:
        text = f"{head}: {NOT_DESCRIBED}."
    else:
        text = f"{head} → {md(row['answer'].rstrip('.'))}. {md(row['does'])}"
    notes = []
    if b["cap"]:
        notes.append(f"needs {b['cap']}")
    if b["state"] == "not built":
        notes.append("not built yet")
    elif b["state"].startswith("arm of "):
        notes.append(f"shares the code of `{b['state'][len('arm of '):]}`")
    elif b["state"] == "peer keys":
        notes.append("peer-key family")
    lines = [text + (f" *({'; '.join(notes)})*" if notes else "")]
    if b["aliases"]:
        lines.append("  Other names: " + ", ".join(b["aliases"]))
    return lines


def sections(builtins):
    """(heading, sub-heading or None, built-ins) in document order."""
    groups = core_groups()
    core_order, by_core = [], {}
    by_family = {}
    for b in builtins:
        if b["family"] == "core":
            g = groups.get(b["name"], "Other core built-ins")
            if g not in by_core:
                core_order.append(g)
                by_core[g] = []
            by_core[g].append(b)
        else:
            by_family.setdefault(b["family"], []).append(b)
    out = [(g, None, by_core[g]) for g in core_order]
    known = {key for key, _ in FAMILIES}
    for key, heading in FAMILIES:
        if key in by_family:
            out.append((heading, None, by_family[key]))
    rest = [k for k in by_family if k not in known]
    unknown = [k for k in rest if not k.startswith("workstation")]
    if unknown:
        fail("the listing names families this script does not place: " + ", ".join(unknown))
    for key in rest:
        sub = key[len("workstation"):].strip() or "core commands"
        out.append((WORKSTATION, sub, by_family[key]))
    return out


def render(builtins, rows):
    parts = sections(builtins)
    names = sum(1 + len(b["aliases"]) for b in builtins)
    described = sum(1 for b in builtins if b["name"] in rows)
    out = [
        "# Built-in reference",
        "",
        "<!-- Generated by `python3 scripts/gen_builtin_reference.py` from the names the built library",
        "     serves and the signature rows in docs/builtins/*.txt; do not edit by hand. -->",
        "",
        f"Every built-in a tovu program can call: {len(builtins)} built-ins under {names} names.",
        "Each is shown by its canonical (English) name with its arguments, what it answers and what it",
        "does, the capability an isolate must have been granted to call it, and every other name it",
        "answers to in any language. An argument written `name?` may be left out, `name...` stands for",
        "any number of arguments.",
        "",
        f"{described} of {len(builtins)} built-ins are described so far.",
        "",
        "## Index",
        "",
    ]
    counts, order = {}, []
    for heading, _, items in parts:
        if heading not in counts:
            order.append(heading)
            counts[heading] = 0
        counts[heading] += len(items)
    for heading in order:
        out.append(f"- [{heading}](#{anchor(heading)}) ({counts[heading]})")
    shown = None
    for heading, sub, items in parts:
        if heading != shown:
            out += ["", f"## {heading}"]
            shown = heading
        if sub is not None:
            out += ["", f"### {sub}"]
        out.append("")
        for b in items:
            out += entry(b, rows)
    return "\n".join(out) + "\n"


def main(argv):
    check, listing = False, None
    i = 0
    while i < len(argv):
        if argv[i] == "--check":
            check = True
        elif argv[i] == "--listing" and i + 1 < len(argv):
            i += 1
            listing = argv[i]
        else:
            sys.exit(__doc__)
        i += 1
    if listing is None:
        listing = next((p for p in DEFAULT_LISTINGS if p.exists()), DEFAULT_LISTINGS[0])
    builtins = read_listing(listing)
    known = {b["name"] for b in builtins}
    aliases = {a: b["name"] for b in builtins for a in b["aliases"]}
    rows, errors = read_rows(known, aliases)
    if errors:
        fail("bad signature rows:\n  " + "\n  ".join(errors))
    text = render(builtins, rows)
    missing = sum(1 for b in builtins if b["name"] not in rows)
    print(f"{len(builtins)} built-ins, {len(builtins) - missing} with a signature row, {missing} not yet described")
    if check:
        current = TARGET.read_text(encoding="utf-8") if TARGET.exists() else ""
        if current != text:
            fail(f"{TARGET.relative_to(ROOT)} is stale: run python3 scripts/gen_builtin_reference.py")
        return
    TARGET.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv[1:])
