#!/usr/bin/env bash
# Takes the workstation manual's screenshots from the headless screen, so
# that they follow the screen whenever it changes:
#
#   bash scripts/screen_shots.sh [OUT_FOLDER]     (default docs/screens)
#
# Needs the release run folder (bash scripts/build.sh dist). Two
# projects are made first with the workstation's own commands: "demo", a
# song built from a sentence with lyrics on its lead, and "demo-audio", the
# same song with its bounce on an audio track at the top. Then each shot of
# docs/screens/shots.txt runs the screen headless with its project open and
# its scripted input, and the last frame is written as NAME.png. The list
# is the one place that names the shots: tests/app/manual_check.py holds
# docs/MANUAL.md to it.
set -euo pipefail
. "$(dirname "$0")/../bench/lib.sh"
out="${1:-$root/docs/screens}"
list="$root/docs/screens/shots.txt"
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
    # Words on the lead's first clip, for the Voice page.
    bind lead = 0
    bind t = daw_track_count() - 1
    while t >= 0 {
        if str_find(daw_track_name(t), "Lead") >= 0 { bind lead = t }
        bind t = t - 1
    }
    daw_lyrf_apply(lead, 0, "here comes the morning light / hold me till the night is gone", "fit:fit:0:0.3:all:1.0:auto")
    bind projects = env_get("SHOT_PROJECTS", "")
    print(daw_project_save(projects + "/demo.tovuproj"))
    # The song's bounce on an audio track of its own, moved to the top.
    bind wav = projects + "/demo-bounce.wav"
    daw_render_start(wav, 0, 0, 1, 16, "wav", 0.5, 0, 0, "")
    while daw_render_state() == 1 { sleep(20) }
    daw_render_ack()
    bind t = daw_track_add("audio", "")
    daw_track_set_name(t, "Bounce")
    daw_clip_add_audio(t, wav, 0)
    daw_track_move(t, 0 - t)
    print(daw_project_save(projects + "/demo-audio.tovuproj"))
}
TOVU
lay_out "$work/make" "$work/make_src"
lay_out "$work/screen" "$dist/tovu"
mkdir -p "$work/screen/projects"
SHOT_PROJECTS="$work/screen/projects" TOVU_HEADLESS=1 "$work/make/tovudesk" >/dev/null

# Virtual-key codes of what `type` types; a shifted character is the key
# with Shift held.
key_of() {
  local c="$1"
  case "$c" in
    [a-z]) printf '%d 0' "$(( $(printf '%d' "'$c") - 32 ))" ;;
    [A-Z]) printf '%d 1' "$(printf '%d' "'$c")" ;;
    [0-9]) printf '%d 0' "$(printf '%d' "'$c")" ;;
    ' ') echo "32 0" ;;
    -) echo "189 0" ;; _) echo "189 1" ;; =) echo "187 0" ;; .) echo "190 0" ;;
    ,) echo "188 0" ;; /) echo "191 0" ;; ';') echo "186 0" ;; :) echo "186 1" ;;
    '|') echo "220 1" ;;
    *) echo "screen_shots: no key types '$c'" >&2; return 1 ;;
  esac
}

# One line of a shot's input, as the headless window reads it:
#   F click X Y     the pointer to X Y, the left button pressed and let go
#   F rclick X Y    the same with the right button
#   F key VK        a key pressed and let go (13 Enter, 27 Escape, 9 Tab)
#   F type TEXT     TEXT typed, a key every second frame
# and anything else as it stands. Prints the frame after the last event.
expand() {
  local f="$1" what="$2"
  shift 2
  case "$what" in
    click) printf '%s move %s %s\n%s button left down\n%s button left up\n' "$f" "$1" "$2" "$f" "$((f + 1))"; echo "$((f + 2))" >&3 ;;
    rclick) printf '%s move %s %s\n%s button right down\n%s button right up\n' "$f" "$1" "$2" "$f" "$((f + 1))"; echo "$((f + 2))" >&3 ;;
    key) printf '%s press %s\n%s release %s\n' "$f" "$1" "$((f + 1))" "$1"; echo "$((f + 2))" >&3 ;;
    type)
      local text="$*" i vk shifted keys
      for ((i = 0; i < ${#text}; i++)); do
        keys=$(key_of "${text:i:1}") || exit 1
        read -r vk shifted <<<"$keys"
        [ "$shifted" = 1 ] && echo "$f press 160"
        printf '%s press %s\n%s release %s\n' "$f" "$vk" "$((f + 1))" "$vk"
        [ "$shifted" = 1 ] && echo "$((f + 1)) release 160"
        f=$((f + 2))
      done
      echo "$f" >&3 ;;
    *) echo "$f $what $*"; echo "$((f + 1))" >&3 ;;
  esac
}

# shot NAME: the screen with the shot's project open (or a new one), run
# until a few frames after its last event; that frame is kept.
shot() {
  local name="$1" project="$2" last="$3"
  shift 3
  local frames=$((last + 4))
  rm -rf "$work/screen/screenshots"
  local open=()
  [ -n "$project" ] && open=(TOVU_SCREEN_OPEN="projects/$project.tovuproj")
  (cd "$work/screen" && env TOVU_HEADLESS=1 TOVU_HEADLESS_INPUT=tovu/input.txt TOVU_SCREEN_FRAMES="$frames" \
    TOVU_SCREEN_SNAP=$((frames - 1)) TOVU_SCREEN_SHOTS=1 TOVU_SCREEN_TRACE=1 "${open[@]}" "$@" \
    ./tovudesk > "$work/out" 2>&1) || true
  # A project that did not open would still give a picture, of the wrong song.
  if [ -n "$project" ] && ! grep -qx "status: Opened projects/$project.tovuproj" "$work/out"; then
    cat "$work/out" >&2
    echo "shot $name: projects/$project.tovuproj did not open" >&2
    return 1
  fi
  local pngs=("$work/screen/screenshots/"*.png) png=""
  [ -e "${pngs[0]}" ] && png="${pngs[0]}"
  [ -n "$png" ] || { echo "no screenshot for $name" >&2; return 1; }
  cp "$png" "$out/$name.png"
  echo "$out/$name.png"
}

# The list: "shot NAME [open=PROJECT] [VAR=VALUE...]", then its input lines.
name=""
flush() {
  [ -n "$name" ] || return 0
  shot "$name" "$project" "$last" "${vars[@]}"
}
while IFS= read -r line || [ -n "$line" ]; do
  line="${line%%#*}"
  [ -z "${line// /}" ] && continue
  read -r -a words <<<"$line"
  if [ "${words[0]}" = shot ]; then
    flush
    name="${words[1]}" project="" last=1 vars=()
    : > "$work/screen/tovu/input.txt"
    for w in "${words[@]:2}"; do
      case "$w" in open=*) project="${w#open=}" ;; *=*) vars+=("$w") ;; *) echo "shot $name: what is $w?" >&2; exit 1 ;; esac
    done
    continue
  fi
  expand "${words[@]}" >> "$work/screen/tovu/input.txt" 3> "$work/next"
  next=$(cat "$work/next")
  [ "$next" -gt "$last" ] && last="$next"
done < "$list"
flush
