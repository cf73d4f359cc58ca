#!/usr/bin/env bash
# bash bench/song/song_build.sh            (BENCH_RUNS=5 for more runs;
#                                          TOVUDESK=<path> to time another build of the executable)
#
# Building a 2:30 pop song from a sentence and bouncing it, in the release
# workstation run headless: wall seconds, CPU seconds (user+system) and
# peak resident memory of each step, the medians of BENCH_RUNS runs (3 by
# default). Three programs run in a copy of the run folder: the build,
# which saves its project; the bounce, which loads that project and writes
# a WAV; and the load alone, whose figures are taken off the bounce's so
# the bounce line is the render and the file it writes. The start-up of
# the workstation (an empty program) is printed for reference.
# Build first: bash scripts/build.sh release
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bench_runs 3
exe="${TOVUDESK:-$dist/tovudesk}"
seed="${SONG_SEED:-4}"
length="${SONG_LENGTH:-2:30}"
bench_need_exe "$exe" "build the release tovudesk first"
bench_work_folder

# A run folder of our own: the shipped files linked, the executable copied
# (it runs the program beside it) and our program in tovu/.
bench_link_run_folder "$work/run" "$exe"
mkdir -p "$work/run/projects"

program() {  # program <name> <body>: writes the program to run as <name>
  mkdir -p "$work/prog/$1"
  printf 'bind start = do {\n%s\n}\n' "$2" >"$work/prog/$1/main.tovu"
}
program empty '    print("ok")'
program build "    daw_new()
    bind r = daw_song_build(\"\", \"a pop song\", \"\", \"\", $seed, \"\", 0, \"$length\")
    print(list_get(r, 0), \" tracks\")
    print(daw_project_save(\"$work/song.tovuproj\"))"
program load "    print(daw_project_load(\"$work/song.tovuproj\"))"
program bounce "    print(daw_project_load(\"$work/song.tovuproj\"))
    print(daw_bounce(\"$work/song.wav\"))"

measure() {  # measure <program>: one run; prints wall cpu peak_mb
  rm -rf "$work/run/tovu"
  cp -r "$work/prog/$1" "$work/run/tovu"
  (cd "$work/run" && TOVU_HEADLESS=1 /usr/bin/time -f '%e %U %S %M' -o "$work/time" ./tovudesk >"$work/out" 2>&1) ||
    { cat "$work/out" >&2; exit 1; }
  read -r wall user sys kb <"$work/time"
  awk -v w="$wall" -v u="$user" -v s="$sys" -v k="$kb" 'BEGIN { printf "%.2f %.2f %.0f\n", w, u + s, k / 1024 }'
}

median() {  # median <program>: the medians over $runs runs
  for _ in $(seq "$runs"); do measure "$1"; done | awk "$bench_awk_median"'
    { w[NR] = $1; c[NR] = $2; m[NR] = $3 }
    END { printf "%.2f %.2f %.0f\n", median(w, NR), median(c, NR), median(m, NR) }'
}

measure build >/dev/null  # the project the others read, and warm file caches
read -r ew ec em < <(median empty)
read -r bw bc bm < <(median build)
read -r lw lc lm < <(median load)
read -r rw rc rm < <(median bounce)
printf '%-34s %8s %8s %9s\n' "($runs runs, medians)" "wall s" "CPU s" "peak MB"
printf '%-34s %8.2f %8.2f %9d\n' "start-up (empty program)" "$ew" "$ec" "$em"
printf '%-34s %8.2f %8.2f %9d\n' "build $length pop song (seed $seed)" "$bw" "$bc" "$bm"
printf '%-34s %8.2f %8.2f %9d\n' "load the saved project" "$lw" "$lc" "$lm"
printf '%-34s %8.2f %8.2f %9d\n' "load and bounce to WAV" "$rw" "$rc" "$rm"
awk -v a="$rw" -v b="$lw" -v c="$rc" -v d="$lc" 'BEGIN { printf "%-34s %8.2f %8.2f\n", "bounce (less the load)", a - b, c - d }'
