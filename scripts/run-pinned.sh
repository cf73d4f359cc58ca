#!/usr/bin/env bash
# Runs the threaded test programs of a CTest build folder with one
# processor each: `taskset` holds every CTest run to one of the
# processors given, so a pool sized by the processors a program may use
# is none, as on a one-core machine. The areas are dealt out over the
# processors, the longest first; each processor runs its share in turn.
#
#   bash scripts/run-pinned.sh BUILD_FOLDER CPU...   (bash scripts/run-pinned.sh build/ci 0 1)
set -euo pipefail
[ $# -gt 1 ] || { echo "usage: $0 BUILD_FOLDER CPU..." >&2; exit 2; }
cd "$1"
shift
cpus=("$@")
# Longest first, as their CTest labels name them.
areas=(daw daw_cmd runtime gfx mix builtins platform)
shares=()
for i in "${!areas[@]}"; do
  k=$((i % ${#cpus[@]}))
  shares[k]="${shares[k]:+${shares[k]}|}${areas[i]}"
done
pids=()
for k in "${!shares[@]}"; do
  taskset -c "${cpus[k]}" ctest --output-on-failure -j 1 --timeout 1800 -L "^(${shares[k]})\$" \
    > "pinned-${cpus[k]}.log" 2>&1 &
  pids+=($!)
done
status=0
for k in "${!pids[@]}"; do
  echo "== with one processor (${cpus[k]}): ${shares[k]}"
  if wait "${pids[k]}"; then
    tail -n 4 "pinned-${cpus[k]}.log"
  else
    status=1
    cat "pinned-${cpus[k]}.log"
  fi
done
exit "$status"
