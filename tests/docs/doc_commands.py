#!/usr/bin/env python3
"""Keeps the commands of the newcomer documents honest.

Every shell block of a checked document is a fenced block whose info string
says what the check does with it:

  ```sh run      run with bash (errexit, pipefail) from the source folder,
                 HOME a fresh folder, headless; `build/release/dist` names
                 the run folder under test
  ```sh check    not run (it installs, builds or takes minutes): every
                 script it starts must exist (and pass `bash -n`), every
                 program it starts must be installed, every build path must
                 be one the build scripts make
  ```text output the exact standard output of the `sh run` block before it
  ```tovu file=PATH
                 written to PATH (`~` is HOME) before the next block runs

A shell block without one of these words, an indented code block, or a
picture or relative link that leads nowhere fails the check.

usage: doc_commands.py --root SRC --dist RUN_FOLDER [--work DIR] DOC...
"""
import argparse
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SHELL_LANGS = {"sh", "bash", "shell", "console"}
FENCE = re.compile(r"^(```+)\s*(.*)$")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
BLOCK_TIMEOUT_S = 600


class Block:
    def __init__(self, doc, line, info, text):
        self.doc, self.line, self.text = doc, line, text
        words = info.split()
        self.lang = words[0] if words else ""
        self.tags = words[1:]

    def where(self):
        return f"{self.doc}:{self.line}"


def read_blocks(doc, text, problems):
    blocks = []
    lines = text.splitlines()
    i = 0
    previous_blank = True
    while i < len(lines):
        m = FENCE.match(lines[i])
        if m:
            fence, info, start = m.group(1), m.group(2), i + 1
            body = []
            i += 1
            while i < len(lines) and not lines[i].startswith(fence):
                body.append(lines[i])
                i += 1
            if i == len(lines):
                problems.append(f"{doc}:{start}: code block never closed")
            blocks.append(Block(doc, start, info, "\n".join(body) + "\n"))
            i += 1
            previous_blank = False
            continue
        line = lines[i]
        # A line indented four spaces after a blank line opens an indented
        # code block, which cannot say how it is checked. List items and
        # their continuations are indented too, but never after a blank
        # line that follows a paragraph of their own item; keep it simple and
        # allow indented lines that continue a list item.
        if previous_blank and line.startswith("    ") and line.strip() and not in_list(lines, i):
            problems.append(f"{doc}:{i + 1}: indented code block: fence it and mark it `sh run` or `sh check`")
        previous_blank = not line.strip()
        i += 1
    return blocks


def in_list(lines, i):
    # Walks back over the paragraph above: an item marker above an indented
    # line makes it the item's continuation.
    j = i - 1
    while j >= 0:
        s = lines[j]
        if re.match(r"^\s*([-*+]|\d+\.)\s", s):
            return True
        if s.strip() and not s.startswith(" "):
            return False
        j -= 1
    return False


def check_links(doc_path, name, text, problems):
    for number, line in enumerate(text.splitlines(), 1):
        for target in LINK.findall(line):
            if re.match(r"^[a-z]+:", target) or target.startswith("#"):
                continue
            path = target.split("#", 1)[0]
            if not path:
                continue
            resolved = (doc_path.parent / path).resolve()
            if not resolved.exists():
                problems.append(f"{name}:{number}: link to {target}, which does not exist")


def build_flavours(root):
    script = (root / "scripts" / "build.sh").read_text(encoding="utf-8")
    return {m[1] for m in re.findall(r"^\s*(\w+)\)\s+dir=build/(\w+)", script, re.M)}


def commands_of(text):
    joined = re.sub(r"\\\n", " ", text)
    out = []
    for line in joined.splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        for piece in re.split(r"&&|\|\||;|\|", line):
            piece = piece.strip()
            if piece:
                out.append(piece)
    return out


def check_build_path(word, root, flavours, problems, where):
    parts = pathlib.PurePosixPath(word).parts
    if len(parts) < 3 or parts[1] not in flavours:
        problems.append(f"{where}: {word}: not a folder the build scripts make (build/<{'|'.join(sorted(flavours))}>)")
        return
    kind = parts[2]
    if kind == "dist":
        return
    if kind == "tests" and len(parts) == 4 and parts[3].endswith("_tests"):
        area = parts[3][: -len("_tests")]
        if not (root / "tests" / area).is_dir():
            problems.append(f"{where}: {word}: no test area tests/{area}")
        return
    if kind == "bench" and len(parts) == 4:
        name = parts[3]
        listed = subprocess.run(["grep", "-rqw", name, str(root / "bench")]).returncode == 0
        if not listed:
            problems.append(f"{where}: {word}: no benchmark of that name under bench/")
        return
    if len(parts) == 2 or kind in ("fuzz", "artifacts", "logs"):
        return
    problems.append(f"{where}: {word}: a build path this check does not know")


def check_block(block, root, flavours, problems):
    for command in commands_of(block.text):
        try:
            words = shlex.split(command)
        except ValueError as e:
            problems.append(f"{block.where()}: cannot read `{command}`: {e}")
            continue
        while words and re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", words[0]):
            words.pop(0)
        if not words:
            continue
        program = words[0]
        if program in ("cd", "export", "echo", "cat"):
            continue
        if program in ("bash", "sh", "python3"):
            args = [w for w in words[1:] if not w.startswith("-")]
            if not args:
                continue
            script = root / args[0]
            if not script.is_file():
                problems.append(f"{block.where()}: {args[0]}: no such script")
            elif program != "python3" and subprocess.run(["bash", "-n", str(script)]).returncode != 0:
                problems.append(f"{block.where()}: {args[0]}: bash cannot read it")
            if shutil.which(program) is None:
                problems.append(f"{block.where()}: {program}: not installed")
            continue
        bare = program[2:] if program.startswith("./") else program
        if bare.startswith("build/"):
            check_build_path(bare, root, flavours, problems, block.where())
        elif "/" in bare:
            if not (root / bare).exists():
                problems.append(f"{block.where()}: {program}: no such file")
        elif shutil.which(program) is None:
            problems.append(f"{block.where()}: {program}: not installed (scripts/install-deps.sh installs it?)")


def run_block(block, root, dist, home, problems):
    text = block.text.replace("build/release/dist", str(dist))
    env = dict(os.environ)
    env.update(HOME=str(home), TOVU_HEADLESS="1", SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    try:
        done = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", text], cwd=root, env=env,
                              capture_output=True, timeout=BLOCK_TIMEOUT_S)
    except subprocess.TimeoutExpired:
        problems.append(f"{block.where()}: still running after {BLOCK_TIMEOUT_S} s")
        return None
    if done.returncode != 0:
        problems.append(f"{block.where()}: exit status {done.returncode}\n--- stdout\n"
                        f"{done.stdout.decode(errors='replace')}--- stderr\n{done.stderr.decode(errors='replace')}")
        return None
    return done.stdout.decode(errors="replace")


def check_documents(root, dist, names, work_parent=None):
    """The problems found in the documents `names` (paths relative to root,
    or absolute), and the counts of what was checked."""
    flavours = build_flavours(root)
    problems = []
    counts = {"run": 0, "check": 0, "output": 0, "file": 0}
    work = pathlib.Path(tempfile.mkdtemp(prefix="doc_commands_", dir=work_parent))
    try:
        for index, name in enumerate(names):
            doc_path = root / name
            text = doc_path.read_text(encoding="utf-8")
            check_links(doc_path, name, text, problems)
            home = work / f"home{index}"
            home.mkdir()
            last_output = None
            for block in read_blocks(name, text, problems):
                if block.lang in SHELL_LANGS:
                    if block.tags[:1] == ["run"]:
                        counts["run"] += 1
                        last_output = run_block(block, root, dist, home, problems)
                    elif block.tags[:1] == ["check"]:
                        counts["check"] += 1
                        check_block(block, root, flavours, problems)
                        last_output = None
                    else:
                        problems.append(f"{block.where()}: shell block not marked `sh run` or `sh check`")
                elif block.lang == "text" and block.tags[:1] == ["output"]:
                    counts["output"] += 1
                    if last_output is None:
                        problems.append(f"{block.where()}: output block with no `sh run` block before it that ran")
                    elif last_output != block.text:
                        problems.append(f"{block.where()}: the block above printed\n{last_output}"
                                        f"--- where the document shows\n{block.text}")
                    last_output = None
                elif block.tags and block.tags[0].startswith("file="):
                    counts["file"] += 1
                    target = block.tags[0][len("file="):]
                    if not target.startswith("~/"):
                        problems.append(f"{block.where()}: file blocks write below ~ only")
                        continue
                    path = home / target[2:]
                    path.parent.mkdir(parents=True, exist_ok=True)
                    path.write_text(block.text, encoding="utf-8")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return problems, counts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--dist", required=True)
    ap.add_argument("--work")
    ap.add_argument("docs", nargs="+")
    a = ap.parse_args()
    root = pathlib.Path(a.root).resolve()
    problems, counts = check_documents(root, pathlib.Path(a.dist).resolve(), a.docs, a.work)
    if problems:
        print("\n".join(problems))
        return 1
    print(f"{len(a.docs)} documents: {counts['run']} blocks run, {counts['check']} checked, "
          f"{counts['output']} outputs compared, {counts['file']} files written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
