#!/usr/bin/env bash
# Runs the libFuzzer targets and grows their committed corpora.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#
# Builds the fuzz flavour (build/fuzz; set FUZZ_NO_BUILD=1 to skip), then
# runs each target (all of them by default) for SECONDS (default 600), at
# most FUZZ_PARALLEL (default 2) at once, each on one core. New inputs land
# in build/fuzz/work/<target>; afterwards the committed corpus
# fuzz/corpus/<target> is minimised afresh over old and new inputs
# (libFuzzer's -merge=1), keeping every regress-* input as it is. Crashes,
# leaks and sanitizer reports leave their input in build/fuzz/artifacts/ and
# make the script fail. Figures (executions per second, coverage) go to
# build/fuzz/report.md. Set FUZZ_MERGE=0 to leave the corpora untouched.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true
parallel="${FUZZ_PARALLEL:-2}"
out=build/fuzz
if [[ "${FUZZ_NO_BUILD:-0}" != 1 ]]; then
  TOVU_JOBS="${TOVU_JOBS:-2}" bash scripts/build.sh fuzz
fi
if [[ $# -gt 0 ]]; then
  targets=("$@")
else
  mapfile -t targets < <(sed -n 's/^tovu_fuzz_target(\([a-z0-9_]*\).*/\1/p' fuzz/CMakeLists.txt)
fi
mkdir -p "$out/work" "$out/artifacts" "$out/logs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {
  local t="$1" exe="$out/fuzz/fuzz_$1"
  mkdir -p "$out/work/$t" "$out/artifacts/$t"
  "$exe" "$out/work/$t" "fuzz/corpus/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/$t/" >"$out/logs/$t.log" 2>&1
}

failed=()
pids=()
names=()
for t in "${targets[@]}"; do
  [[ -x "$out/fuzz/fuzz_$t" ]] || { echo "no fuzz target $t" >&2; exit 2; }
  while [[ ${#pids[@]} -ge $parallel ]]; do
    wait -n || true
    alive_pids=(); alive_names=()
    for i in "${!pids[@]}"; do
      if kill -0 "${pids[$i]}" 2>/dev/null; then alive_pids+=("${pids[$i]}"); alive_names+=("${names[$i]}"); fi
    done
    pids=("${alive_pids[@]+"${alive_pids[@]}"}"); names=("${alive_names[@]+"${alive_names[@]}"}")
  done
  echo "fuzzing $t for ${seconds}s"
  run_one "$t" &
  pids+=("$!"); names+=("$t")
done
wait || true

report="$out/report.md"
{
  echo "| target | seconds | runs | exec/s | coverage (edges) | features | corpus |"
  echo "|---|---|---|---|---|---|---|"
} >"$report"
for t in "${targets[@]}"; do
  log="$out/logs/$t.log"
  if grep -qE '^==[0-9]+==ERROR|runtime error:|fuzz check failed|^SUMMARY: |deadly signal|-- timeout|out-of-memory' "$log"; then
    failed+=("$t")
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1 || true)
  eps=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1 || true)
  cov=$( (grep -oE 'cov: [0-9]+' "$log" || true) | tail -1 | cut -d' ' -f2)
  ft=$( (grep -oE 'ft: [0-9]+' "$log" || true) | tail -1 | cut -d' ' -f2)
  if [[ "${FUZZ_MERGE:-1}" == 1 ]]; then
    fresh="$out/merged/$t"
    rm -rf "$fresh"; mkdir -p "$fresh"
    # Inputs already in the output folder are all kept: the regressions.
    find "fuzz/corpus/$t" -maxdepth 1 -type f -name 'regress-*' -exec cp {} "$fresh/" \;
    "$out/fuzz/fuzz_$t" -merge=1 -timeout=10 -rss_limit_mb=2048 "$fresh" "fuzz/corpus/$t" "$out/work/$t" \
      >"$out/logs/$t.merge.log" 2>&1 || { echo "merge failed for $t" >&2; failed+=("$t"); continue; }
    rm -rf "fuzz/corpus/$t"; cp -r "$fresh" "fuzz/corpus/$t"
  fi
  echo "| $t | $seconds | ${runs:-?} | ${eps:-?} | ${cov:-?} | ${ft:-?} | $(ls "fuzz/corpus/$t" | wc -l) |" >>"$report"
done
cat "$report"
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "findings in: ${failed[*]} (logs in $out/logs, inputs in $out/artifacts)" >&2
  exit 1
fi
