#!/usr/bin/env bash
# Reproduce (release build, peers from scripts/install-deps.sh):
#   cmake --build build/release --target gm_render -j3
#   BENCH_RUNS=3 bash bench/midi/compare.sh
#   BENCH_RUNS=3 SONG=/usr/share/planetblupi/music/music006.mid bash bench/midi/compare.sh
# The shipped program as a user runs it (bash scripts/build.sh release):
#   BENCH_RUNS=3 MODES=all NAMES="desk-sf2 fluidsynth" \
#     SONG=/usr/share/planetblupi/music/music006.mid bash bench/midi/compare.sh
#
# A General MIDI song rendered to a 48 kHz WAV file by tovu (gm_render: the
# bounce of an import, with the built-in sounds as "tovu" and with the
# SoundFont player on the same bank as "tovu-sf2"), FluidSynth and
# TiMidity++ (both with FluidR3_GM), whole processes, on one core (taskset)
# and on all the cores this shell may use. Prints medians of wall time, CPU
# time (user + system) and peak memory, the medians of the paired per-round
# ratios tovu / peer, and, with both modes run, each tovu renderer's CPU on
# all cores over its CPU on one core (medians of each). "desk" and
# "desk-sf2" are the shipped workstation, headless, in a run folder of its
# own: a tovu program that sets the SoundFont (desk-sf2 only), imports the
# song with daw_midi_import and writes it with daw_bounce (16-bit WAV), so
# its peak memory is the program's from the bank's load to the file's end.
#   SONG=path.mid     a song of your own (default: bench/midi/gm_song.py of
#                     SONG_SECONDS, default 60)
#   BENCH_RUNS=5      rounds (each runs every renderer once, interleaved)
#   ONE_CPU=0         the core of the one-core runs
#   MODES="one all"   which of the two to run
#   NAMES="tovu tovu-sf2 fluidsynth timidity"   which renderers to run (also
#                     desk desk-sf2)
#   TOVUDESK=path     another build of the workstation for desk and desk-sf2
#   KEEP=dir          keeps each renderer's last WAV there (for
#                     bench/midi/wav_diff.py)
#   BITS=16           the bits of desk and desk-sf2's bounces (32: float
#                     samples, for nulls below the 16-bit step:
#                     sox -m -v 1 old.wav -v -1 new.wav -n stats)
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
gm_render="${GM_RENDER:-$root/build/release/bench/gm_render}"
sf2="${SF2:-/usr/share/sounds/sf2/FluidR3_GM.sf2}"
one_cpu="${ONE_CPU:-0}"
modes="${MODES:-one all}"
read -ra names <<<"${NAMES:-tovu tovu-sf2 fluidsynth timidity}"
keep="${KEEP:-}"
bits="${BITS:-16}"
named() { [[ " ${names[*]} " == *" $1 "* ]]; }
if named tovu || named tovu-sf2; then
  bench_need_exe "$gm_render" "cmake --build build/release --target gm_render"
fi
[ -f "$sf2" ] || { echo "no SoundFont at $sf2 (scripts/install-deps.sh)" >&2; exit 1; }

bench_work_folder
song="${SONG:-}"
if [ -z "$song" ]; then
  song="$work/song.mid"
  python3 "$root/bench/midi/gm_song.py" "${SONG_SECONDS:-60}" "$song"
fi

# The workstation's run folder and its two programs; the run folder takes
# the program to run as its tovu/.
desk_exe="${TOVUDESK:-$dist/tovudesk}"
if named desk || named desk-sf2; then
  bench_need_exe "$desk_exe" "bash scripts/build.sh release"
  bench_link_run_folder "$work/run" "$desk_exe"
  for d in desk desk-sf2; do
    mkdir -p "$work/prog/$d"
    set_bank=""
    [ "$d" = desk-sf2 ] && set_bank="    print(daw_gm_sf2_set(\"$sf2\"))"
    printf 'bind start = do {\n%s\n    print(daw_midi_import("%s", 0))\n    print(daw_bounce("%s", 0, 0, 1, %s, "wav"))\n}\n' \
      "$set_bank" "$song" "$work/$d.wav" "$bits" >"$work/prog/$d/main.tovu"
  done
fi
# desk_prepare NAME: the run folder holds NAME's program, and no file of an
# earlier bounce.
desk_prepare() {
  rm -rf "$work/run/tovu" "$work/$1.wav"
  cp -r "$work/prog/$1" "$work/run/tovu"
}

field() { echo "$1" | awk -v f="$2" '{ print $f }'; }

declare -A mode_cpu=()
echo "song: $song; $runs interleaved rounds; load average: $(bench_load)"
for mode in $modes; do
  if [ "$mode" = one ]; then pin=(taskset -c "$one_cpu"); else pin=(); fi
  declare -A wall=() cpu=() mem=()
  for r in $(seq "$runs"); do
    for name in "${names[@]}"; do
      case "$name" in
        tovu) cmd=("$gm_render" "$song" "$work/tovu.wav") ;;
        tovu-sf2) cmd=("$gm_render" "$song" "$work/tovu-sf2.wav" --soundfont "$sf2") ;;
        fluidsynth) cmd=(fluidsynth -ni -q -r 48000 -T wav -F "$work/fluidsynth.wav" "$sf2" "$song") ;;
        desk|desk-sf2) desk_prepare "$name"; cmd=(env -C "$work/run" TOVU_HEADLESS=1 ./tovudesk) ;;
        timidity) cmd=(timidity -idqq -Ow -s 48000 -o "$work/timidity.wav" -x "soundfont $sf2" "$song") ;;
      esac
      t="$(bench_time "${pin[@]}" "${cmd[@]}")"
      [ -n "$t" ] || { echo "$name failed: $(cat "$work/.err")" >&2; exit 1; }
      case "$name" in desk*) [ -s "$work/$name.wav" ] || { echo "$name wrote no bounce" >&2; exit 1; } ;; esac
      wall[$name]+="$(field "$t" 1) "; cpu[$name]+="$(field "$t" 2) "; mem[$name]+="$(field "$t" 3) "
    done
  done
  echo "== $mode: ${pin[*]:-all cores}"
  printf "%-11s %9s %9s %11s\n" renderer wall_s cpu_s peak_MiB
  for name in "${names[@]}"; do
    # shellcheck disable=SC2086
    printf "%-11s %9s %9s %11s\n" "$name" "$(bench_median ${wall[$name]})" "$(bench_median ${cpu[$name]})" \
      "$(awk -v k="$(bench_median ${mem[$name]})" 'BEGIN { printf "%.1f", k / 1024 }')"
  done
  for mine in tovu tovu-sf2 desk desk-sf2; do
    named "$mine" || continue
    for peer in fluidsynth timidity; do
      named "$peer" || continue
      for what in wall cpu mem; do
        declare -n a="$what"
        read -ra ta <<<"${a[$mine]}"; read -ra tb <<<"${a[$peer]}"
        rs=()
        for i in "${!ta[@]}"; do rs+=("$(awk -v x="${ta[$i]}" -v y="${tb[$i]}" 'BEGIN { printf "%.3f", x / y }')"); done
        printf "%s/%-10s %-4s %sx\n" "$mine" "$peer" "$what" "$(bench_median "${rs[@]}")"
        unset -n a
      done
    done
    # shellcheck disable=SC2086
    mode_cpu[$mine.$mode]="$(bench_median ${cpu[$mine]})"
  done
  if [ -n "$keep" ]; then
    mkdir -p "$keep"
    for name in "${names[@]}"; do
      [ -f "$work/$name.wav" ] && cp "$work/$name.wav" "$keep/$name.$mode.wav"
    done
  fi
done
for mine in tovu tovu-sf2 desk desk-sf2; do
  one="${mode_cpu[$mine.one]:-}" all="${mode_cpu[$mine.all]:-}"
  [ -n "$one" ] && [ -n "$all" ] || continue
  printf "%s all-core CPU / one-core CPU %sx\n" "$mine" "$(awk -v x="$all" -v y="$one" 'BEGIN { printf "%.3f", x / y }')"
done
