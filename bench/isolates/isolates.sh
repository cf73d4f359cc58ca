#!/usr/bin/env bash
# What isolates leave behind, measured through the shipped program:
#   churn     ISO_CHURN isolates (default 200000) spawned and joined in turn:
#             the peak resident set of each run (/usr/bin/time) and the median;
#   orphans   ISO_ORPHANS isolates (default 3000) each leaving a child that
#             outlives it: the threads, memory mappings and resident set once
#             the children have ended, and how many children were refused
#             (ISO_PARENT=parent_joins: each waits for its child instead);
#   busy end  ISO_BUSY isolates (default 1000) spinning when the program
#             ends: the seconds from its last line to its exit, each run and
#             the median.
#   BENCH_RUNS (default 3) runs of churn and busy end;
#   TOVUDESK=path/to/tovudesk measures another build in the same run folder.
# Build first: bash scripts/build.sh dist (or release)
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bench_runs 3
bench_need_run_folder
bench_work_folder
exe="${TOVUDESK:-$dist/tovudesk}"
bench_need_exe "$exe" "bash scripts/build.sh dist"
bench_link_run_folder "$work/run" "$exe"
cp "$root"/bench/isolates/*.tovu "$work/run/tovu/"
cd "$work/run"
program() { cp "tovu/$1.tovu" tovu/main.tovu; }
now() { date +%s.%N; }
echo "$exe; load average $(bench_load)"

program churn
peaks=() walls=()
for _ in $(seq "$runs"); do
  ISO_COUNT="${ISO_CHURN:-200000}" /usr/bin/time -o "$work/.time" -f "%e %M" ./tovudesk >/dev/null
  read -r wall peak <"$work/.time"
  peaks+=("$peak")
  walls+=("$wall")
done
echo "churn, ${ISO_CHURN:-200000} spawned and joined: peak KiB ${peaks[*]}, median $(bench_median "${peaks[@]}");" \
  "wall s ${walls[*]}, median $(bench_median "${walls[@]}")"

program orphans
coproc TOVU { ISO_COUNT="${ISO_ORPHANS:-3000}" exec ./tovudesk; }
pid=$TOVU_PID
read -r line <&"${TOVU[0]}"
echo "orphans, $line: threads $(find /proc/"$pid"/task -mindepth 1 -maxdepth 1 | wc -l)," \
  "mappings $(wc -l <"/proc/$pid/maps"), resident $(awk '/^VmRSS/ {print $2, $3}' "/proc/$pid/status")"
wait "$pid"

program busy_end
exits=()
for _ in $(seq "$runs"); do
  coproc TOVU { ISO_COUNT="${ISO_BUSY:-1000}" exec ./tovudesk; }
  pid=$TOVU_PID
  read -r line <&"${TOVU[0]}"
  t0=$(now)
  status=0
  wait "$pid" || status=$?
  t1=$(now)
  exits+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')")
  [ "$status" = 0 ] || echo "busy end: status $status" >&2
done
echo "busy end, ${ISO_BUSY:-1000} spinning: exit s ${exits[*]}, median $(bench_median "${exits[@]}")"
echo "load average after: $(bench_load)"
