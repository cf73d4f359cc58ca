#!/usr/bin/env python3
"""Holds the workstation manual (docs/MANUAL.md) to what is real.

   manual_check.py <source dir> <run folder>

- Its pictures are the shots of docs/screens/shots.txt, the list that
  scripts/screen_shots.sh takes them from: every picture shown is on the
  list and in docs/screens/, every shot of the list is shown, and
  docs/screens/ holds no picture the list does not make.
- The pictures the other documents borrow (README.md, docs/*.md) are shots
  of the list too.
- Its links to files and to its own sections lead somewhere.
- Every command of its shell blocks either names a script of the source
  tree (the script is the command) or starts the run folder's tovudesk,
  which is run here headless, in a copy of the run folder: a plain start
  for a few frames, a headless one as written, which must then end by
  itself (TOVU_SCREEN_FRAMES) and print and save the frames it names.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

RUN_FOLDER_EXE = "build/release/dist/tovudesk"
SCRIPT_RUNNERS = ("bash", "sh", "python3")
PLAIN_START_FRAMES = "20"

failures = []


def fail(what):
    failures.append(what)


def shot_names(list_path):
    names = []
    with open(list_path, encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if words and words[0] == "shot":
                if len(words) < 2:
                    fail(f"{list_path}: a shot without a name")
                    continue
                if words[1] in names:
                    fail(f"{list_path}: shot {words[1]} twice")
                names.append(words[1])
    return names


def slug(heading):
    """The anchor a Markdown heading gets: lower case, spaces as dashes,
    punctuation dropped."""
    s = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return s.replace(" ", "-")


def check_pictures(text, docs, shots):
    shown = []
    for target in re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", text):
        m = re.fullmatch(r"screens/([A-Za-z0-9_-]+)\.png", target)
        if not m:
            fail(f"picture {target}: the manual's pictures are docs/screens/<shot>.png")
            continue
        name = m.group(1)
        shown.append(name)
        if name not in shots:
            fail(f"picture {target}: not a shot of docs/screens/shots.txt, so no script retakes it")
        path = os.path.join(docs, target)
        if not os.path.isfile(path):
            fail(f"picture {target}: no such file")
            continue
        with open(path, "rb") as f:
            if f.read(8) != b"\x89PNG\r\n\x1a\n":
                fail(f"picture {target}: not a PNG file")
    for name in shots:
        if name not in shown:
            fail(f"shot {name}: on the list but not in the manual")
        if not os.path.isfile(os.path.join(docs, "screens", name + ".png")):
            fail(f"shot {name}: docs/screens/{name}.png is missing (bash scripts/screen_shots.sh)")
    for file in sorted(os.listdir(os.path.join(docs, "screens"))):
        if file.endswith(".png") and file[:-4] not in shots:
            fail(f"docs/screens/{file}: no shot of the list makes it")


def check_borrowed_pictures(source, shots):
    """The other documents show some of the same pictures: each must be a
    shot of the list too, so a renamed shot cannot leave one behind."""
    docs = os.path.join(source, "docs")
    papers = [os.path.join(source, "README.md")] + [
        os.path.join(docs, f) for f in sorted(os.listdir(docs)) if f.endswith(".md") and f != "MANUAL.md"]
    for paper in papers:
        if not os.path.isfile(paper):
            continue
        with open(paper, encoding="utf-8") as f:
            text = f.read()
        for name in re.findall(r"screens/([A-Za-z0-9_-]+)\.png", text):
            if name not in shots:
                fail(f"{os.path.relpath(paper, source)}: docs/screens/{name}.png is no shot of docs/screens/shots.txt")


def check_links(text, docs):
    anchors = {slug(h) for h in re.findall(r"^#+\s+(.*)$", text, re.M)}
    for target in re.findall(r"(?<!!)\[[^\]]*\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        path, _, anchor = target.partition("#")
        if path:
            if not os.path.exists(os.path.normpath(os.path.join(docs, path))):
                fail(f"link {target}: no such file")
        elif anchor not in anchors:
            fail(f"link {target}: no such section")


def shell_commands(text):
    """The commands of the ```sh blocks, continued lines joined."""
    commands = []
    for block in re.findall(r"^```sh\n(.*?)^```", text, re.M | re.S):
        joined = re.sub(r"\\\n", " ", block)
        for line in joined.splitlines():
            line = line.strip()
            if line and not line.startswith("#"):
                commands.append(line)
    return commands


def lay_out(dist, where):
    """A run folder of the test's own: the executable, its modules and
    tovu/ copied or linked, the shipped data folders linked."""
    os.makedirs(where)
    exe = os.path.join(where, "tovudesk")
    try:
        os.link(os.path.join(dist, "tovudesk"), exe)
    except OSError:
        shutil.copy2(os.path.join(dist, "tovudesk"), exe)
    for name in sorted(os.listdir(dist)):
        if name.endswith(".so") or name == "tovu-svg" or name in ("assets", "instruments", "samples"):
            os.symlink(os.path.join(dist, name), os.path.join(where, name))
    shutil.copytree(os.path.join(dist, "tovu"), os.path.join(where, "tovu"))
    return exe


def run_screen(command, settings, args, dist, scratch):
    if args:
        fail(f"`{command}`: tovudesk takes no command line")
        return
    env = dict(os.environ)
    env.update(settings)
    if settings.get("TOVU_HEADLESS") != "1":
        # A plain start opens the window until it is closed; here it opens
        # the in-memory one and closes after a few frames.
        env["TOVU_HEADLESS"] = "1"
        env["TOVU_SCREEN_FRAMES"] = PLAIN_START_FRAMES
    elif "TOVU_SCREEN_FRAMES" not in settings:
        fail(f"`{command}`: a headless run without TOVU_SCREEN_FRAMES never ends")
        return
    folder = os.path.join(scratch, f"run{len(os.listdir(scratch))}")
    exe = lay_out(dist, folder)
    cwd = os.path.join(folder, "cwd")
    os.makedirs(cwd)
    try:
        r = subprocess.run([exe], cwd=cwd, env=env, capture_output=True, text=True, timeout=240)
    except subprocess.TimeoutExpired:
        fail(f"`{command}`: did not end within 240 s")
        return
    if r.returncode != 0:
        fail(f"`{command}`: ended with status {r.returncode}\n{r.stdout[-2000:]}{r.stderr[-2000:]}")
        return
    snaps = [x for x in settings.get("TOVU_SCREEN_SNAP", "").split(",") if x]
    for n in snaps:
        if not re.search(rf"^frame {n} [0-9a-f]{{16}}$", r.stdout, re.M):
            fail(f"`{command}`: no checksum of frame {n}\n{r.stdout[-2000:]}")
    if settings.get("TOVU_SCREEN_SHOTS") == "1":
        shots = os.path.join(folder, "screenshots")
        made = [f for f in os.listdir(shots) if f.endswith(".png")] if os.path.isdir(shots) else []
        if len(made) != len(snaps):
            fail(f"`{command}`: {len(made)} screenshots in screenshots/ for {len(snaps)} frames")
    print(f"ran: {command}")


def check_commands(text, source, dist, scratch):
    commands = shell_commands(text)
    if not commands:
        fail("the manual shows no command at all: its shell blocks are ```sh")
    for command in commands:
        words = shlex.split(command)
        settings = {}
        while words and re.fullmatch(r"[A-Z_][A-Z0-9_]*=.*", words[0]):
            key, _, value = words.pop(0).partition("=")
            settings[key] = value
        if not words:
            fail(f"`{command}`: no command")
        elif words[0] in SCRIPT_RUNNERS and len(words) > 1 and words[1].startswith("scripts/"):
            if settings:
                fail(f"`{command}`: settings before a script are not checked")
            elif not os.path.isfile(os.path.join(source, words[1])):
                fail(f"`{command}`: no script {words[1]}")
            else:
                print(f"script: {command}")
        elif words[0] == RUN_FOLDER_EXE:
            run_screen(command, settings, words[1:], dist, scratch)
        else:
            fail(f"`{command}`: neither a script of scripts/ nor the run folder's tovudesk, so nothing runs it")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    source, dist = sys.argv[1], sys.argv[2]
    docs = os.path.join(source, "docs")
    with open(os.path.join(docs, "MANUAL.md"), encoding="utf-8") as f:
        text = f.read()
    shots = shot_names(os.path.join(docs, "screens", "shots.txt"))
    check_pictures(text, docs, shots)
    check_borrowed_pictures(source, shots)
    check_links(text, docs)
    if not os.access(os.path.join(dist, "tovudesk"), os.X_OK):
        fail(f"no run folder at {dist}: the manual's commands cannot be run")
    else:
        with tempfile.TemporaryDirectory() as scratch:
            check_commands(text, source, dist, scratch)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
