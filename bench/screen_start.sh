#!/usr/bin/env bash
# Start-up of the workstation's screen: the whole process of a headless run
# of three frames with a new project (TOVU_HEADLESS=1 TOVU_SCREEN_FRAMES=3),
# which is mostly the JIT translating the screen's program before its entry
# runs. Medians of BENCH_RUNS (default 7) rounds of the wall time and the CPU
# time (user + system), on every core this process may use and pinned to two
# (BENCH_TWO_CPUS, default 2,3). TOVU_BIN_BEFORE names a second tovudesk to
# run interleaved with the release build's, for a before/after table.
# Build first: bash scripts/build.sh release
set -euo pipefail
. "$(dirname "$0")/lib.sh"
bench_runs 7
two="${BENCH_TWO_CPUS:-2,3}"
bench_need_run_folder
bench_work_folder

# Run folders linking the release one's files, each with its own screen
# program and executable.
builds="after"
bench_link_run_folder "$work/after" "$dist/tovudesk"
if [ -n "${TOVU_BIN_BEFORE:-}" ]; then
  bench_need_exe "$TOVU_BIN_BEFORE" "the tovudesk to compare with"
  builds="before after"
  bench_link_run_folder "$work/before" "$TOVU_BIN_BEFORE"
fi
for b in $builds; do cp -r "$dist/tovu/." "$work/$b/tovu/"; done

echo "screen start-up: load average $(bench_load)"
declare -A wall cpu
for _ in $(seq "$runs"); do
  for b in $builds; do
    for pin in all two; do
      run=(env TOVU_HEADLESS=1 TOVU_SCREEN_FRAMES=3 ./tovudesk)
      [ "$pin" = two ] && run=(taskset -c "$two" "${run[@]}")
      t=$(cd "$work/$b" && bench_time "${run[@]}")
      [ -n "$t" ] || { echo "$b failed: $(cat "$work/.err")" >&2; exit 1; }
      wall[$b.$pin]+=" $(echo "$t" | cut -d' ' -f1)"
      cpu[$b.$pin]+=" $(echo "$t" | cut -d' ' -f2)"
    done
  done
done
printf '%-8s %-10s %8s %8s\n' build cores "wall s" "cpu s"
for b in $builds; do
  for pin in all two; do
    # shellcheck disable=SC2086
    printf '%-8s %-10s %8s %8s\n' "$b" "$([ "$pin" = two ] && echo "$two" || echo all)" \
      "$(bench_median ${wall[$b.$pin]})" "$(bench_median ${cpu[$b.$pin]})"
  done
done
