#!/usr/bin/env bash
# Configures and builds one flavour: release (default: the run folder, its
# tests and benchmarks), dist (the same release build, the run folder
# build/release/dist only: what scripts/run.sh starts), ci (sanitizers),
# tsan (ThreadSanitizer) or fuzz (clang 14, libFuzzer targets only). Names
# after the flavour build only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour="${1:-release}"
jobs="${TOVU_JOBS:-$(nproc)}"
targets=()
for t in "${@:2}"; do targets+=(--target "$t"); done
case "$flavour" in
  release) dir=build/release; args=(-DCMAKE_BUILD_TYPE=Release -DTOVU_BUILD_TESTS=ON -DTOVU_BUILD_BENCH=ON) ;;
  # No test or benchmark is configured, so neither their sources nor their
  # packages (scripts/install-deps.sh test) are needed.
  dist)    dir=build/release; targets=(--target dist)
           args=(-DCMAKE_BUILD_TYPE=Release -DTOVU_BUILD_TESTS=OFF -DTOVU_BUILD_BENCH=OFF) ;;
  ci)      dir=build/ci; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVU_SANITIZE=ON -DTOVU_BUILD_BENCH=OFF
                                -DTOVU_TEST_SHARDS="${TOVU_TEST_SHARDS:-OFF}") ;;
  tsan)    dir=build/tsan; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVU_TSAN=ON -DTOVU_BUILD_BENCH=OFF
                                 -DTOVU_TEST_SHARDS="${TOVU_TEST_SHARDS:-OFF}") ;;
  fuzz)    dir=build/fuzz; [ ${#targets[@]} -gt 0 ] || targets=(--target fuzz_all)
           args=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
                 -DTOVU_FUZZ=ON -DTOVU_BUILD_TESTS=OFF -DTOVU_BUILD_BENCH=OFF) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tovu-ccache}"
# Clones in other folders share cached objects.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Test executables use a precompiled header; ccache serves such compiles only
# with these relaxations.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# On a miss, take the headers from the compiler's dependency file instead of
# running the preprocessor a second time (most of a cold build is misses).
export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
cmake -S . -B "$dir" -G Ninja "${args[@]}"
cmake --build "$dir" -j "$jobs" "${targets[@]}"
