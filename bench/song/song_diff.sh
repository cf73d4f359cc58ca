#!/usr/bin/env bash
# bash bench/song/song_diff.sh OLD_TOVUDESK [NEW_TOVUDESK]
#
# The built song before and after a change, compared byte by byte: each
# executable builds the 2:30 pop song from the same sentence and seed in a
# run folder of its own, saves the project (with its midi/ and patches/
# files) and bounces it to WAV. The saved folders and the WAV files must be
# identical; the script prints what differs and fails if anything does.
# NEW_TOVUDESK defaults to build/release/dist/tovudesk; OLD is a copy of an
# earlier build of it. The shipped files come from build/release/dist.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
old="${1:?usage: song_diff.sh OLD_TOVUDESK [NEW_TOVUDESK]}"
new="${2:-$dist/tovudesk}"
seed="${SONG_SEED:-4}"
length="${SONG_LENGTH:-2:30}"
bench_work_folder

run() {  # run <name> <executable>: build, save and bounce in $work/<name>
  local dir="$work/$1"
  bench_link_run_folder "$dir/run" "$2"
  mkdir -p "$dir/out"
  cat >"$dir/run/tovu/main.tovu" <<TOVU
bind start = do {
    daw_new()
    bind r = daw_song_build("", "a pop song", "", "", $seed, "", 0, "$length")
    print(list_get(r, 4))
    print(daw_project_save("$dir/out/song.tovuproj"))
    print(daw_bounce("$dir/song.wav"))
}
TOVU
  (cd "$dir/run" && TOVU_HEADLESS=1 ./tovudesk >"$dir/stdout" 2>&1) || { cat "$dir/stdout" >&2; exit 1; }
}
run old "$old"
run new "$new"
same=1
diff -r "$work/old/out" "$work/new/out" >/dev/null || { echo "saved projects differ:"; diff -r "$work/old/out" "$work/new/out" | head -20 || true; same=0; }
cmp -s "$work/old/song.wav" "$work/new/song.wav" || { echo "bounces differ: $(cmp "$work/old/song.wav" "$work/new/song.wav" | head -1 || true)"; same=0; }
diff -q "$work/old/stdout" "$work/new/stdout" >/dev/null || { echo "build summaries differ"; same=0; }
if [ "$same" = 1 ]; then
  echo "identical: project ($(du -sb "$work/new/out" | cut -f1) bytes), bounce ($(stat -c %s "$work/new/song.wav") bytes), summary"
else
  exit 1
fi
