#!/usr/bin/env bash
# Builds the test executables whose code runs threads with ThreadSanitizer
# (build/tsan, those targets only) and runs them in shards through CTest.
# Extra arguments go to CTest (e.g. -R net_tests).
set -euo pipefail
cd "$(dirname "$0")/.."
areas=(net p2p runtime builtins daw_cmd daw platform gfx)
targets=()
for a in "${areas[@]}"; do targets+=("${a}_tests"); done
targets+=(builtin_listing)  # read by the builtins label's reference check
TOVU_TEST_SHARDS=ON bash scripts/build.sh tsan "${targets[@]}"
# intercept_tls_get_addr=0: the sanitizer's own __tls_get_addr hook can
# crash at exit while it walks the thread-local blocks of a loaded module.
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$PWD/scripts/tsan.supp:intercept_tls_get_addr=0:halt_on_error=1:second_deadlock_stack=1}"
labels="^($(IFS='|'; echo "${areas[*]}"))\$"
cd build/tsan
ctest --output-on-failure -j "${TOVU_JOBS:-$(nproc)}" --timeout 1800 -L "$labels" "$@"
