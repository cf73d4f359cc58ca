#!/usr/bin/env bash
# bash bench/song/long_texts.sh            (BENCH_RUNS=5 for more runs;
#                                          TOVUDESK=<path> to time another build of the executable)
#
# Hostile sizes, in the release workstation run headless: planning a song
# and a song cycle from "verse" written 1,000, 10,000 and 40,000 times (the
# plans are cut at the four-hour render bound, so the text past it costs
# only its reading), building a song from 240 KB of lyrics (7,000 lines of
# one stanza; the song is cut at the bound and each section's lines are
# fitted to its notes in pieces; the build's level step, which renders the
# whole song, is off here: TOVU_SONG_LEVEL=off), and opening a project file
# of 3,000 empty synth tracks (refused while it is read: the workstation
# holds 256). Wall seconds and
# peak resident memory of each program, the medians of BENCH_RUNS runs (3
# by default).
# Build first: bash scripts/build.sh release
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bench_runs 3
exe="${TOVUDESK:-$dist/tovudesk}"
bench_need_exe "$exe" "build the release tovudesk first"
bench_work_folder
bench_link_run_folder "$work/run" "$exe"

python3 - "$work/tracks.tovuproj" <<'PY'
import json, sys
track = {"name": "Synth", "color": 0, "kind": "instrument", "instrument": "synth", "patch": "", "level": 0.8,
         "pan": 0, "muted": False, "solo": False}
doc = {"name": "many", "tempo_bpm": 120, "master_level": 0.9, "tracks": [track] * 3000}
open(sys.argv[1], "w").write(json.dumps(doc))
PY

program() {  # program <name> <body>: writes the program to run as <name>
  mkdir -p "$work/prog/$1"
  printf 'bind start = do {\n%s\n}\n' "$2" >"$work/prog/$1/main.tovu"
}
program empty '    print("ok")'
for n in 1000 10000 40000; do
  program "song$n" "    print(len(daw_song_plan(str_repeat(\"verse\\n\", $n))[0]))"
  program "cycle$n" "    print(len(daw_cycle_plan(str_repeat(\"verse\\n\", $n))[2]))"
done
program lyrics240k '    print(daw_song_build("", "a pop song", str_repeat("the night is young and we are free\n", 7000), "", 1, "", 0, "lyrics")[4])'
program tracks "    print(daw_project_load(\"$work/tracks.tovuproj\"), \" \", daw_status())"

measure() {  # measure <program>: one run; prints wall peak_mb
  rm -rf "$work/run/tovu"
  cp -r "$work/prog/$1" "$work/run/tovu"
  (cd "$work/run" && TOVU_SONG_LEVEL=off TOVU_HEADLESS=1 /usr/bin/time -f '%e %M' -o "$work/time" ./tovudesk >"$work/out" 2>&1) ||
    { cat "$work/out" >&2; exit 1; }
  read -r wall kb <"$work/time"
  awk -v w="$wall" -v k="$kb" 'BEGIN { printf "%.2f %.0f\n", w, k / 1024 }'
}

median() {  # median <program>: the medians over $runs runs
  for _ in $(seq "$runs"); do measure "$1"; done | awk "$bench_awk_median"'
    { w[NR] = $1; m[NR] = $2 }
    END { printf "%.2f %.0f\n", median(w, NR), median(m, NR) }'
}

printf '%-44s %8s %9s\n' "($runs runs, medians)" "wall s" "peak MB"
for p in empty song1000 song10000 song40000 cycle1000 cycle10000 cycle40000 lyrics240k tracks; do
  read -r w m < <(median "$p")
  case "$p" in
    empty) what="start-up (empty program)" ;;
    song*) what="daw_song_plan of \"verse\" x ${p#song}" ;;
    cycle*) what="daw_cycle_plan of \"verse\" x ${p#cycle}" ;;
    lyrics240k) what="daw_song_build of 240 KB of lyrics" ;;
    tracks) what="open a project of 3,000 tracks (refused)" ;;
  esac
  printf '%-44s %8.2f %9d\n' "$what" "$w" "$m"
done
