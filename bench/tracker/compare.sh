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
root="$(cd "$(dirname "$0")/../.." && pwd)"
bounce="${MODULE_BOUNCE:-$root/build/release/bench/module_bounce}"
runs="${BENCH_RUNS:-3}"
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
[ -x "$bounce" ] || { echo "no $bounce (cmake --build build/release --target module_bounce)" >&2; exit 1; }
command -v openmpt123 >/dev/null || { echo "no openmpt123 (scripts/install-deps.sh)" >&2; exit 1; }
g=/usr/share/games
modules=(${MODULES:-$g/tecnoballz/musics/fridge-in-space_from_reg-zbb.mod $g/ceferino/music/menu.xm
  $g/powermanga/sounds/music_menu.zik $g/pingus/data/music/gd-matth.it})

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The module samples unpack under the temporary folder: one of this run's
# own, which no other program on the machine clears while it renders.
export TMPDIR="$work"

# "wall cpu" of one run; empty when it fails.
one_run() {
  if ! /usr/bin/time -o "$work/.time" -f "%e %U %S" "$@" >/dev/null 2>"$work/.err"; then
    echo ""
    return
  fi
  awk '{ printf "%.3f %.3f", $1, $2 + $3 }' "$work/.time"
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END {
    if (NR == 0) { print "-"; exit } if (NR % 2) printf "%.3f", a[(NR + 1) / 2]; else printf "%.3f", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

echo "$runs interleaved rounds; ${CPUS:+processors $CPUS of }$(nproc) cores; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-36s %9s %9s %9s %9s %9s\n" module tovu_cpu mpt_cpu tovu_wall mpt_wall cpu_ratio
for m in "${modules[@]}"; do
  [ -f "$m" ] || { echo "no $m (scripts/install-deps.sh)" >&2; exit 1; }
  # openmpt123 names its output after its input: a copy in the work folder.
  cp "$m" "$work/module"
  tc=() mc=() tw=() mw=() ratios=()
  for r in $(seq "$runs"); do
    t="$(one_run "${pin[@]}" "$bounce" "$m" "$work/tovu.wav")"
    [ -n "$t" ] || { echo "module_bounce failed: $(cat "$work/.err")" >&2; exit 1; }
    o="$(one_run "${pin[@]}" openmpt123 --render --force --quiet --subsong 0 --samplerate 48000 --no-float "$work/module")"
    [ -n "$o" ] || { echo "openmpt123 failed: $(cat "$work/.err")" >&2; exit 1; }
    read -r a b <<<"$t"; read -r c d <<<"$o"
    tw+=("$a"); tc+=("$b"); mw+=("$c"); mc+=("$d")
    ratios+=("$(awk -v x="$b" -v y="$d" 'BEGIN { printf "%.3f", x / (y > 0.001 ? y : 0.001) }')")
  done
  printf "%-36s %9s %9s %9s %9s %8sx\n" "$(basename "$m")" "$(median "${tc[@]}")" "$(median "${mc[@]}")" \
    "$(median "${tw[@]}")" "$(median "${mw[@]}")" "$(median "${ratios[@]}")"
done
