#!/usr/bin/env python3
"""Opens every test model that assimp reads with `assimp info` and checks
that it finds the faces the manifest lists: the fixtures are real glTF, not
only what our reader accepts.

    assimp_oracle.py <assimp> <data folder>
"""
import json
import re
import subprocess
import sys
from pathlib import Path


def main():
    assimp, folder = sys.argv[1], Path(sys.argv[2])
    models = json.loads((folder / "manifest.json").read_text())["models"]
    failures = 0
    for name, facts in sorted(models.items()):
        if not facts["assimp"]:
            continue
        run = subprocess.run([assimp, "info", str(folder / name)], capture_output=True, text=True, timeout=60)
        found = re.search(r"^Faces:\s+(\d+)", run.stdout, re.M)
        if run.returncode != 0 or not found:
            print(f"{name}: assimp could not read it:\n{run.stdout}{run.stderr}")
            failures += 1
        elif int(found.group(1)) != facts["mesh_faces"]:
            print(f"{name}: assimp finds {found.group(1)} faces, the manifest says {facts['mesh_faces']}")
            failures += 1
        else:
            print(f"{name}: {found.group(1)} faces")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
