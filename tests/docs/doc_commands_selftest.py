#!/usr/bin/env python3
"""The document check must fail on each way a document's commands can go
stale, and pass a document whose commands are right. One small document per
case; each must yield exactly the problems its row names.

usage: doc_commands_selftest.py SOURCE_ROOT
"""
import pathlib
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import doc_commands  # noqa: E402

FENCE = "```"

# (case, document, substrings of the problems expected; empty: none)
CASES = [
    ("good document",
     f"{FENCE}sh run\necho hi\n{FENCE}\n\n{FENCE}text output\nhi\n{FENCE}\n\n"
     f"{FENCE}tovu file=~/x/main.tovu\nbind start = do {{ print(1) }}\n{FENCE}\n\n"
     f"{FENCE}sh run\ncat ~/x/main.tovu | wc -l\n{FENCE}\n\n{FENCE}text output\n1\n{FENCE}\n\n"
     f"{FENCE}sh check\nbash scripts/build.sh ci\n./build/ci/tests/lang_tests\n"
     f"TOVU_JIT=0 build/release/dist/tovudesk\n{FENCE}\n\n"
     "- an item\n    with an indented continuation\n",
     []),
    ("printed text differs", f"{FENCE}sh run\necho hi\n{FENCE}\n\n{FENCE}text output\nho\n{FENCE}\n",
     ["the block above printed"]),
    ("a failing command", f"{FENCE}sh run\nfalse\n{FENCE}\n", ["exit status 1"]),
    ("output without a run", f"{FENCE}text output\nhi\n{FENCE}\n", ["no `sh run` block before it"]),
    ("unmarked shell block", f"{FENCE}sh\necho hi\n{FENCE}\n", ["not marked"]),
    ("indented code block", "Text.\n\n    bash scripts/test.sh\n", ["indented code block"]),
    ("missing script", f"{FENCE}sh check\nbash scripts/no-such-script.sh\n{FENCE}\n", ["no such script"]),
    ("program not installed", f"{FENCE}sh check\nno-such-program-tovu --help\n{FENCE}\n", ["not installed"]),
    ("unknown build flavour", f"{FENCE}sh check\nbuild/debug/dist/tovudesk\n{FENCE}\n",
     ["not a folder the build scripts make"]),
    ("unknown test area", f"{FENCE}sh check\n./build/ci/tests/nowhere_tests\n{FENCE}\n", ["no test area"]),
    ("missing picture", "![a picture](no-such-picture.png)\n", ["does not exist"]),
    ("file block outside HOME", f"{FENCE}tovu file=src/x.tovu\nx\n{FENCE}\n", ["below ~ only"]),
]


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for index, (case, text, expected) in enumerate(CASES):
            doc = pathlib.Path(tmp) / f"case{index}.md"
            doc.write_text(text, encoding="utf-8")
            problems, _ = doc_commands.check_documents(root, root / "build" / "release" / "dist", [str(doc)], tmp)
            joined = "\n".join(problems)
            if not expected and problems:
                failures.append(f"{case}: expected no problem, got\n{joined}")
            for want in expected:
                if want not in joined:
                    failures.append(f"{case}: expected a problem with '{want}', got\n{joined or '(none)'}")
            if expected and len(problems) != len(expected):
                failures.append(f"{case}: expected {len(expected)} problem(s), got\n{joined}")
    if failures:
        print("\n\n".join(failures))
        return 1
    print(f"{len(CASES)} cases")
    return 0


if __name__ == "__main__":
    sys.exit(main())
