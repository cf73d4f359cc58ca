#!/usr/bin/env bash
# Real tracker modules imported and bounced by tovu (module_bounce: the
# workstation's daw_midi_import and daw_bounce, 48 kHz 16-bit WAV, whole
# song, no tail) against openmpt123 rendering the same module (first
# subsong, 48 kHz, 16-bit). Whole processes on all the cores this shell may
# use; CPU time is user + system of the process and all its threads
# (/usr/bin/time). Runs are interleaved; prints per module the medians of
# CPU and wall time and the median of the paired per-round ratios
# tovu / openmpt123. Reproduce with:
#   cmake --build build/release --target module_bounce -j4
#   BENCH_RUNS=5 bash bench/tracker/compare.sh
# The modules come from tecnoballz-data, ceferino-data, powermanga-data and
# pingus-data (scripts/install-deps.sh installs them and openmpt123).
#   MODULES="a.mod b.it"   modules of your own instead of the four below
#   BENCH_RUNS=3           rounds (each runs both renderers once per module)
#   CPUS=3                 run both on these processors (taskset -c); on
#                          fewer than three, tovu renders without its DSP pool
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bench_runs 3
bounce="${MODULE_BOUNCE:-$root/build/release/bench/module_bounce}"
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
bench_need_exe "$bounce" "cmake --build build/release --target module_bounce"
command -v openmpt123 >/dev/null || { echo "no openmpt123 (scripts/install-deps.sh)" >&2; exit 1; }
g=/usr/share/games
modules=(${MODULES:-$g/tecnoballz/musics/fridge-in-space_from_reg-zbb.mod $g/ceferino/music/menu.xm
  $g/powermanga/sounds/music_menu.zik $g/pingus/data/music/gd-matth.it})

bench_work_folder
# The module samples unpack under the temporary folder: one of this run's
# own, which no other program on the machine clears while it renders.
export TMPDIR="$work"

echo "$runs interleaved rounds; ${CPUS:+processors $CPUS of }$(nproc) cores; load average: $(bench_load)"
printf "%-36s %9s %9s %9s %9s %9s\n" module tovu_cpu mpt_cpu tovu_wall mpt_wall cpu_ratio
for m in "${modules[@]}"; do
  [ -f "$m" ] || { echo "no $m (scripts/install-deps.sh)" >&2; exit 1; }
  # openmpt123 names its output after its input: a copy in the work folder.
  cp "$m" "$work/module"
  tc=() mc=() tw=() mw=() ratios=()
  for r in $(seq "$runs"); do
    t="$(bench_time "${pin[@]}" "$bounce" "$m" "$work/tovu.wav")"
    [ -n "$t" ] || { echo "module_bounce failed: $(cat "$work/.err")" >&2; exit 1; }
    o="$(bench_time "${pin[@]}" openmpt123 --render --force --quiet --subsong 0 --samplerate 48000 --no-float "$work/module")"
    [ -n "$o" ] || { echo "openmpt123 failed: $(cat "$work/.err")" >&2; exit 1; }
    read -r a b _ <<<"$t"; read -r c d _ <<<"$o"
    tw+=("$a"); tc+=("$b"); mw+=("$c"); mc+=("$d")
    ratios+=("$(awk -v x="$b" -v y="$d" 'BEGIN { printf "%.3f", x / (y > 0.001 ? y : 0.001) }')")
  done
  printf "%-36s %9s %9s %9s %9s %8sx\n" "$(basename "$m")" "$(bench_median "${tc[@]}")" "$(bench_median "${mc[@]}")" \
    "$(bench_median "${tw[@]}")" "$(bench_median "${mw[@]}")" "$(bench_median "${ratios[@]}")"
done
