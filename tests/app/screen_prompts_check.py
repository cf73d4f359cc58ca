#!/usr/bin/env python3
"""The labels of the shipped screen's prompts are whole sentences: a label
once read "Export stems (one file per track, named after)", its words cut
off before what the files are named after. Fails when a label's brackets do
not close, or a bracketed part or the label ends on a word that needs one
after it."""
import pathlib
import re
import sys

DANGLING = {"after", "of", "to", "for", "with", "by", "from", "named", "the", "a", "an", "and", "or", "in", "on"}
folder = pathlib.Path(sys.argv[1])
bad = []
count = 0
for path in sorted(folder.glob("*.tovu")):
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        # The match arms of a prompt label: "action" => "label",
        m = re.match(r'\s*"[a-z_0-9]+"\s*=>\s*"((?:[^"\\]|\\.)*)"\s*,?\s*$', line)
        if not m:
            continue
        label = m.group(1)
        count += 1
        where = f"{path.name}:{number}: {label}"
        if label.count("(") != label.count(")"):
            bad.append(where + " (its brackets do not close)")
            continue
        for part in re.findall(r"\(([^()]*)\)", label) + [re.sub(r"\([^()]*\)", "", label)]:
            words = [w.strip(".,;:") for w in part.split()]
            if words and words[-1].lower() in DANGLING:
                bad.append(where + f" (ends on \"{words[-1]}\")")
if bad:
    print("prompt labels cut off:")
    print("\n".join(bad))
    sys.exit(1)
print(count, "prompt labels, each whole")
