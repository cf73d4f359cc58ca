#!/usr/bin/env bash
# Takes the workstation manual's screenshots from the headless screen, so
# that they follow the screen whenever it changes:
#
#   bash scripts/screen_shots.sh [OUT_FOLDER]     (default docs/screens)
#
# Needs the release run folder (bash scripts/build.sh release). A song is
# built from a sentence first (the song writer's own commands), then each
# page is shown with that song open, and the frames are written as PNG
# files named after the page.
set -euo pipefail
. "$(dirname "$0")/../bench/lib.sh"
out="${1:-$root/docs/screens}"
bench_need_run_folder
mkdir -p "$out"
bench_work_folder

# A run folder of its own: the executable and its modules copied, the
# shipped data folders linked (the screen only reads them).
lay_out() {
  bench_lay_out "$1" "$2"
  [ -x "$dist/tovu-svg" ] && cp "$dist/tovu-svg" "$1/"
  for d in assets instruments samples; do [ -e "$dist/$d" ] && ln -s "$dist/$d" "$1/$d"; done
  return 0  # a data folder the run folder lacks is no failure
}

mkdir -p "$work/make_src"
cat > "$work/make_src/main.tovu" <<'TOVU'
bind start = do {
    daw_new()
    bind sentence = "a warm pop song with piano and strings"
    bind plan = daw_song_plan(sentence, "", "", "", 0.25, 1, "", 0, "0:30")
    daw_song_build(plan[0], sentence, "", "", 1, "", 0, "0:30")
    print(daw_project_save(env_get("SHOT_PROJECT", "")))
}
TOVU
lay_out "$work/make" "$work/make_src"
lay_out "$work/screen" "$dist/tovu"
mkdir -p "$work/screen/projects"
SHOT_PROJECT="$work/screen/projects/demo.tovuproj" TOVU_HEADLESS=1 "$work/make/tovudesk" >/dev/null

# shot NAME FRAMES INPUT [VAR=VALUE...]: the screen with the song open,
# run for FRAMES frames with the scripted INPUT; the last frame is kept.
shot() {
  local name="$1" frames="$2" input="$3"
  shift 3
  printf '%b' "$input" > "$work/screen/tovu/input.txt"
  rm -rf "$work/screen/screenshots"
  (cd "$work/screen" && env TOVU_HEADLESS=1 TOVU_HEADLESS_INPUT=tovu/input.txt TOVU_SCREEN_FRAMES="$frames" \
    TOVU_SCREEN_SNAP=$((frames - 1)) TOVU_SCREEN_SHOTS=1 TOVU_SCREEN_OPEN=projects/demo.tovuproj "$@" \
    ./tovudesk >/dev/null 2>&1) || true
  local png
  png=$(ls "$work/screen/screenshots/"*.png 2>/dev/null | head -1)
  [ -n "$png" ] || { echo "no screenshot for $name" >&2; return 1; }
  cp "$png" "$out/$name.png"
  echo "$out/$name.png"
}

# The fourth track (the pad, which plays from the start) and its first
# clip selected: a click on its row and on the clip.
select_clip='2 move 50 250\n2 button left down\n3 button left up\n5 move 330 262\n5 button left down\n6 button left up\n'
shot edit-notes 12 "$select_clip"
shot mixer 8 '' TOVU_SCREEN_PAGE=1
shot song-page 8 '' TOVU_SCREEN_PAGE=2
shot compose-page 12 "$select_clip" TOVU_SCREEN_PAGE=3
shot voice-page 8 '2 move 50 250\n2 button left down\n3 button left up\n' TOVU_SCREEN_PAGE=4
shot sounds-page 8 '' TOVU_SCREEN_PAGE=5
