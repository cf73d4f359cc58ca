#!/usr/bin/env bash
# Keeps the fuzz flavour building without building it: configures it and has
# clang 14 check every C++ file the fuzz targets compile, for syntax and
# constant evaluation only (no code generation). That is where clang and GCC
# part ways (builtins only one of them has, the budget for evaluating
# constant expressions), and it costs a fraction of the build. Its batches
# are four times the build's: a quarter less work, and a file-local name
# that two files of an area share fails here before a new file shifts the
# build's own batches onto it.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/clang-check
jobs="${TOVU_JOBS:-$(nproc)}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVU_FUZZ=ON -DTOVU_BUILD_TESTS=OFF -DTOVU_BUILD_BENCH=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_CXX_COMPILER_LAUNCHER= \
  -DTOVU_UNITY_BATCH_SIZE=64 >/dev/null
ninja -C "$dir" -t inputs fuzz_all >"$dir/fuzz_inputs.txt"
# One shell command per file, NUL-separated: the compile command with the
# object output replaced by a syntax-only run.
python3 - "$dir" <<'PY' >"$dir/syntax_commands"
import json, os, shlex, sys
d = sys.argv[1]
wanted = set()
for line in open(os.path.join(d, "fuzz_inputs.txt")):
    line = line.strip()
    if line.endswith((".cpp", ".cxx", ".cc")):
        wanted.add(os.path.normpath(os.path.join(d, line)) if not os.path.isabs(line) else line)
for e in json.load(open(os.path.join(d, "compile_commands.json"))):
    path = os.path.normpath(os.path.join(e["directory"], e["file"]))
    if path not in wanted:
        continue
    args = shlex.split(e["command"])
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT"):
            skip = True
            continue
        if a in ("-c", "-MD"):
            continue
        out.append(a)
    out += ["-fsyntax-only", "-Wno-unknown-warning-option"]
    sys.stdout.write("cd " + shlex.quote(e["directory"]) + " && " + shlex.join(out) + "\0")
PY
# Tables generated at build time (headers and .inc files) must exist before
# the files that include them can be read.
generated=$(ninja -C "$dir" -t targets all | sed -n 's/^\([^/][^:]*\.\(inc\|h\|hpp\)\): CUSTOM_COMMAND$/\1/p')
if [ -n "$generated" ]; then
  # shellcheck disable=SC2086
  ninja -C "$dir" $generated >/dev/null
fi
count=$(tr -cd '\0' <"$dir/syntax_commands" | wc -c)
echo "clang 14 syntax check of $count files"
xargs -0 -P "$jobs" -I{} bash -c '{}' <"$dir/syntax_commands"
