#!/usr/bin/env python3
"""The shipped screen's modules share one name space: a later module's
function or top-level binding silently replaces an earlier one of the same
name (a Voice page helper once replaced the Compose page's, and every
Compose button failed). Fails when two modules define one name."""
import pathlib
import re
import sys

folder = pathlib.Path(sys.argv[1])
defined = {}
clashes = []
for path in sorted(folder.glob("*.tovu")):
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        m = re.match(r"(?:fn|bind)\s+([A-Za-z_][A-Za-z0-9_]*)", line)
        if not m:
            continue
        name = m.group(1)
        where = f"{path.name}:{number}"
        if name in defined and defined[name].split(":")[0] != path.name:
            clashes.append(f"{name}: {defined[name]} and {where}")
        defined.setdefault(name, where)
if clashes:
    print("names defined in more than one module of", folder)
    print("\n".join(clashes))
    sys.exit(1)
print(len(defined), "top-level names, each defined in one module")
