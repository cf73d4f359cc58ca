#!/usr/bin/env bash
# Real tracker modules imported and bounced by tovu against openmpt123
# rendering the same module (first subsong, 48 kHz, 16-bit). By default tovu
# is the shipped workstation as a user runs it: tovudesk headless in a run
# folder of its own, with a tovu program that calls daw_new,
# daw_midi_import of the module (its samples as sampler patches) and
# daw_bounce of the whole song, no tail, to a 16-bit 48 kHz WAV file.
# Whole processes on all the cores this shell may use; CPU time is user +
# system of the process and all its threads (/usr/bin/time). Runs are
# interleaved; prints per module the medians of CPU and wall time and the
# median of the paired per-round ratios tovu / openmpt123. Reproduce with:
#   bash scripts/build.sh release
#   BENCH_RUNS=5 bash bench/tracker/compare.sh
# The modules come from tecnoballz-data, ceferino-data, powermanga-data and
# pingus-data (scripts/install-deps.sh installs them and openmpt123).
#   MODULES="a.mod b.it"   modules of your own instead of the five below
#   BENCH_RUNS=3           rounds (each runs both renderers once per module)
#   CPUS=3                 run both on these processors (taskset -c); on
#                          fewer than three, tovu renders without its DSP pool
#   TOVUDESK=path          another build of the workstation
#   RENDERER=module_bounce the in-process harness (bench/tracker/module_bounce.cpp:
#                          cmake --build build/release --target module_bounce)
#                          instead of the shipped program
#   KEEP=dir               keeps each module's last tovu bounce there
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bench_runs 3
renderer="${RENDERER:-desk}"
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
command -v openmpt123 >/dev/null || { echo "no openmpt123 (scripts/install-deps.sh)" >&2; exit 1; }
g=/usr/share/games
modules=(${MODULES:-$g/pingus/data/music/pingus-1.it $g/tecnoballz/musics/fridge-in-space_from_reg-zbb.mod
  $g/ceferino/music/menu.xm $g/powermanga/sounds/music_menu.zik $g/pingus/data/music/gd-matth.it})

bench_work_folder
# The module samples unpack under the temporary folder: one of this run's
# own, which no other program on the machine clears while it renders.
export TMPDIR="$work"

case "$renderer" in
  desk)
    desk_exe="${TOVUDESK:-$dist/tovudesk}"
    bench_need_exe "$desk_exe" "bash scripts/build.sh release"
    bench_link_run_folder "$work/run" "$desk_exe" ;;
  module_bounce)
    bounce="${MODULE_BOUNCE:-$root/build/release/bench/module_bounce}"
    bench_need_exe "$bounce" "cmake --build build/release --target module_bounce" ;;
  *) echo "unknown RENDERER $renderer (desk or module_bounce)" >&2; exit 2 ;;
esac

# tovu_cmd MODULE: the command that imports and bounces MODULE to $work/tovu.wav.
tovu_cmd() {
  rm -f "$work/tovu.wav"
  if [ "$renderer" = module_bounce ]; then
    cmd=("$bounce" "$1" "$work/tovu.wav")
    return
  fi
  rm -rf "$work/run/tovu"
  mkdir -p "$work/run/tovu"
  printf 'bind start = do {\n    daw_new()\n    print(daw_midi_import("%s"))\n    print(daw_bounce("%s", 0, 0, 0, 16, "wav"))\n}\n' \
    "$1" "$work/tovu.wav" >"$work/run/tovu/main.tovu"
  cmd=(env -C "$work/run" TOVU_HEADLESS=1 ./tovudesk)
}

echo "$renderer; $runs interleaved rounds; ${CPUS:+processors $CPUS of }$(nproc) cores; load average: $(bench_load)"
printf "%-36s %9s %9s %9s %9s %9s\n" module tovu_cpu mpt_cpu tovu_wall mpt_wall cpu_ratio
for m in "${modules[@]}"; do
  [ -f "$m" ] || { echo "no $m (scripts/install-deps.sh)" >&2; exit 1; }
  # openmpt123 names its output after its input: a copy in the work folder.
  cp "$m" "$work/module"
  tc=() mc=() tw=() mw=() ratios=()
  for r in $(seq "$runs"); do
    tovu_cmd "$m"
    t="$(bench_time "${pin[@]}" "${cmd[@]}")"
    [ -n "$t" ] && [ -s "$work/tovu.wav" ] || { echo "tovu failed on $m: $(cat "$work/.err")" >&2; exit 1; }
    o="$(bench_time "${pin[@]}" openmpt123 --render --force --quiet --subsong 0 --samplerate 48000 --no-float "$work/module")"
    [ -n "$o" ] || { echo "openmpt123 failed: $(cat "$work/.err")" >&2; exit 1; }
    read -r a b _ <<<"$t"; read -r c d _ <<<"$o"
    tw+=("$a"); tc+=("$b"); mw+=("$c"); mc+=("$d")
    ratios+=("$(awk -v x="$b" -v y="$d" 'BEGIN { printf "%.3f", x / (y > 0.001 ? y : 0.001) }')")
  done
  if [ -n "${KEEP:-}" ]; then mkdir -p "$KEEP"; cp "$work/tovu.wav" "$KEEP/$(basename "$m").wav"; fi
  printf "%-36s %9s %9s %9s %9s %8sx\n" "$(basename "$m")" "$(bench_median "${tc[@]}")" "$(bench_median "${mc[@]}")" \
    "$(bench_median "${tw[@]}")" "$(bench_median "${mw[@]}")" "$(bench_median "${ratios[@]}")"
done
