#!/usr/bin/env bash
# Installs dependencies, builds with sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
# The full run starts each test executable a few times (shards) rather than
# once per test; a build for one area keeps one CTest entry per test.
TOVU_TEST_SHARDS=ON bash scripts/build.sh ci
# The fuzz flavour is clang's: a syntax-only pass over its files keeps it
# building: no code generation, about nine minutes of CPU time (under five
# on two cores).
bash scripts/check-clang.sh
# intercept_tls_get_addr=0: the leak checker can crash at exit while it walks
# the dynamic thread-local blocks of a loaded module (the JIT module).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd build/ci
ctest --output-on-failure -j "$(nproc)" --timeout 600
# The test programs whose code sizes its threads by the processors it may
# run on, once more with one processor each: there the shared pools are
# none and every pooled path must still hold, as on a one-core machine.
# One CTest per processor at a time, each held to its processor.
mapfile -t cpus < <(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)), sep="\n")')
cd ../..
bash scripts/run-pinned.sh build/ci "${cpus[@]}"
