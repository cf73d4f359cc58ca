#!/usr/bin/env bash
# Runs the threaded test programs of a CTest build folder with one
# processor each: `taskset` holds every CTest run to one of the
# processors given, so a pool sized by the processors a program may use
# is none, as on a one-core machine. The areas wait in one queue, the
# longest first, and each processor takes the next area as it comes free
# (a fixed deal left one processor idle while the other ran the longest
# area and two more).
#
#   bash scripts/run-pinned.sh BUILD_FOLDER CPU...   (bash scripts/run-pinned.sh build/ci 0 1)
set -euo pipefail
[ $# -gt 1 ] || { echo "usage: $0 BUILD_FOLDER CPU..." >&2; exit 2; }
cd "$1"
shift
cpus=("$@")
# Longest first, as their CTest labels name them.
areas=(daw daw_cmd runtime gfx mix builtins platform)
queue=pinned-queue
echo 0 >"$queue"
# The index of the next area to run (past the end when none is left).
take() {
  local i
  {
    flock 9
    i=$(<"$queue")
    echo $((i + 1)) >"$queue"
  } 9<"$queue"
  echo "$i"
}
# One processor's share: areas from the queue until it is empty; the areas
# it ran go to pinned-CPU.areas, each failing one is marked with FAILED.
run_on() {
  local cpu=$1 i status=0
  : >"pinned-$cpu.log"
  : >"pinned-$cpu.areas"
  while i=$(take) && [ "$i" -lt ${#areas[@]} ]; do
    if taskset -c "$cpu" ctest --output-on-failure -j 1 --timeout 1800 -L "^${areas[i]}\$" \
      >>"pinned-$cpu.log" 2>&1; then
      echo "${areas[i]}" >>"pinned-$cpu.areas"
    else
      echo "${areas[i]} FAILED" >>"pinned-$cpu.areas"
      status=1
    fi
  done
  return "$status"
}
pids=()
for cpu in "${cpus[@]}"; do
  run_on "$cpu" &
  pids+=($!)
done
status=0
for k in "${!pids[@]}"; do
  cpu=${cpus[k]}
  ok=1
  wait "${pids[k]}" || ok=0
  echo "== with one processor ($cpu): $(paste -sd '|' "pinned-$cpu.areas")"
  if [ "$ok" = 1 ]; then
    grep -E 'tests passed|Total Test time' "pinned-$cpu.log" || true
  else
    status=1
    cat "pinned-$cpu.log"
  fi
done
exit "$status"
