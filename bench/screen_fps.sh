#!/usr/bin/env bash
# Frames per CPU second of the workstation's screen, headless, drawing every
# frame whole (TOVU_SCREEN_ALWAYS=1: the screen would otherwise skip the
# frames in which nothing changes), with a 16-track project open on each
# page, beside an empty frame loop (a 1280x720 window that only presents). Each figure is taken from two runs
# of different lengths (FRAMES_SHORT and FRAMES_LONG frames), so start-up
# and the project's loading cancel out: extra frames / extra CPU seconds
# (user + system), best of BENCH_RUNS pairs.
#
# Then, when xvfb-run is installed, the share of one core the real SDL
# window takes on a virtual display, as a musician leaves it: idle with a
# new project, idle with the 16-track project, and playing that project
# (on the null clock when there is no audio device), beside the empty frame
# loop and the engine playing that project with no window at all. Each figure is the CPU time (user + system) of a run of SECS_LONG
# seconds less that of a run of SECS_SHORT seconds, over the difference,
# lowest of BENCH_RUNS such pairs.
# Build first: bash scripts/build.sh release
set -euo pipefail
. "$(dirname "$0")/lib.sh"
bench_runs 3
short="${FRAMES_SHORT:-50}"
long="${FRAMES_LONG:-250}"
bench_need_run_folder

bench_work_folder

# A run folder holding the given tovu/ folder.
lay_out() {
  bench_lay_out "$1" "$2"
  mkdir -p "$1/assets" "$1/instruments"
}

# The 16-track project: each track a four-bar clip of 32 notes.
mkdir -p "$work/make_src"
cat > "$work/make_src/main.tovu" <<'TOVU'
bind start = do {
    daw_new()
    bind t = 0
    while t < 16 {
        daw_track_add(if t % 4 == 3 { "drums" } else { "synth" }, "")
        daw_clip_add_midi(t, 0, 16)
        bind n = 0
        while n < 32 {
            daw_note_add(t, 0, n * 0.5, 0.5, 48 + (n * 7 + t * 3) % 24, 0.8)
            bind n = n + 1
        }
        bind t = t + 1
    }
    print(daw_project_save(env_get("BENCH_PROJECT", "")))
}
TOVU
lay_out "$work/make" "$work/make_src"
BENCH_PROJECT="$work/sixteen.tovuproj" TOVU_HEADLESS=1 "$work/make/tovudesk" >/dev/null

# The song the song writer builds from a sentence (a pop song of about 72
# bars and 11 tracks), saved as a project: the screen must scroll it and
# play it without dropping a frame.
mkdir -p "$work/song_src"
cat > "$work/song_src/main.tovu" <<'TOVU'
bind start = do {
    daw_new()
    bind sentence = "an upbeat pop song"
    bind plan = daw_song_plan(sentence, "", "", "", 0.25, 1, "", 0, "auto")
    bind built = daw_song_build(plan[0], sentence, "", "", 1, "", 0, "auto")
    print(daw_track_count(), " tracks, ", daw_project_save(env_get("BENCH_PROJECT", "")))
}
TOVU
lay_out "$work/song" "$work/song_src"
song_made=$(BENCH_PROJECT="$work/song.tovuproj" TOVU_HEADLESS=1 "$work/song/tovudesk" 2>/dev/null | tail -1)
# The pointer over the arrangement and a wheel turn every fourth frame, one
# way and then back: the arrangement scrolls along the song while it plays.
awk -v n=$((long + 10)) 'BEGIN { print "1 move 640 200"; for (f = 4; f < n; f += 4) print f, "scroll", (int(f / 200) % 2 ? 1 : -1) }' \
  > "$work/scroll.txt"

lay_out "$work/screen" "$dist/tovu"
mkdir -p "$work/empty_src"
cat > "$work/empty_src/main.tovu" <<'TOVU'
bind start = do {
    gfx_window(1280, 720, "empty", 1)
    bind limit = to_number(env_get("TOVU_SCREEN_FRAMES", "0"))
    bind n = 0
    while is_open() && (limit == 0 || n < limit) {
        show()
        bind n = n + 1
    }
}
TOVU
lay_out "$work/empty" "$work/empty_src"

cpu_of() {
  /usr/bin/time -o "$work/.time" -f "%U %S" "$@" >/dev/null 2>&1 || true
  awk '{printf "%.3f", $1 + $2}' "$work/.time"
}

# Best frames per CPU second over `runs` pairs of runs; the first argument
# multiplies the frame counts (the empty loop needs many more frames to
# spend a measurable time).
fps() {
  local best=0 a b f k="$1"
  shift
  for _ in $(seq "$runs"); do
    a=$(cpu_of env TOVU_SCREEN_FRAMES=$((short * k)) "$@")
    b=$(cpu_of env TOVU_SCREEN_FRAMES=$((long * k)) "$@")
    f=$(awk -v a="$a" -v b="$b" -v n=$(((long - short) * k)) 'BEGIN { d = b - a; if (d <= 0) print 0; else printf "%.0f", n / d }')
    if [ "$f" -gt "$best" ]; then best=$f; fi
  done
  echo "$best"
}

export TOVU_HEADLESS=1
echo "load average before: $(bench_load)"
printf "%-34s %s\n" "loop" "frames per CPU second"
printf "%-34s %s\n" "empty frame loop" "$(fps 40 "$work/empty/tovudesk")"
printf "%-34s %s\n" "screen, new project" "$(fps 1 env TOVU_SCREEN_ALWAYS=1 "$work/screen/tovudesk")"
printf "%-34s %s\n" "screen, 16 tracks, edit page" "$(fps 1 env TOVU_SCREEN_ALWAYS=1 TOVU_SCREEN_OPEN="$work/sixteen.tovuproj" "$work/screen/tovudesk")"
printf "%-34s %s\n" "screen, 16 tracks, mixer page" "$(fps 1 env TOVU_SCREEN_ALWAYS=1 TOVU_SCREEN_OPEN="$work/sixteen.tovuproj" TOVU_SCREEN_PAGE=1 "$work/screen/tovudesk")"
# 60 frames per CPU second or more: every frame of a 60 Hz display is drawn
# in time on one core, drawn whole each time (no frame is skipped).
echo "built song: $song_made"
printf "%-34s %s\n" "screen, built song, playing+wheel" "$(fps 1 env TOVU_SCREEN_ALWAYS=1 TOVU_SCREEN_OPEN="$work/song.tovuproj" TOVU_SCREEN_PLAY=1 TOVU_HEADLESS_INPUT="$work/scroll.txt" "$work/screen/tovudesk")"

if command -v xvfb-run >/dev/null 2>&1; then
  secs_short="${SECS_SHORT:-3}"
  secs_long="${SECS_LONG:-11}"
  mkdir -p "$work/device_src"
  echo 'bind start = do { print(daw_device()) }' > "$work/device_src/main.tovu"
  lay_out "$work/device" "$work/device_src"
  # The engine alone playing the project, no window: what playing costs
  # before the screen draws anything.
  mkdir -p "$work/engine_src"
  cat > "$work/engine_src/main.tovu" <<'TOVU'
bind start = do {
    daw_project_load(env_get("TOVU_SCREEN_OPEN", ""))
    daw_play()
    while true {
        sleep_ms(16)
        bind at = daw_position()
    }
}
TOVU
  lay_out "$work/engine" "$work/engine_src"
  # CPU seconds of the program alone (not the X server) over a run of $1 seconds.
  cpu_for() {
    local secs="$1"
    shift
    xvfb-run -a -s "-screen 0 1400x900x24" /usr/bin/time -o "$work/.time" -f "%U %S" \
      timeout -s TERM "$secs" env -u TOVU_HEADLESS "$@" >/dev/null 2>&1 || true
    # time(1) puts "Command terminated by signal..." first: the figures are last.
    tail -n 1 "$work/.time" | awk '{printf "%.3f", $1 + $2}'
  }
  # The lowest of `runs` pairs: other work on a shared machine only ever
  # adds to a figure.
  share() {
    local a b d best=""
    for _ in $(seq "$runs"); do
      a=$(cpu_for "$secs_short" "$@")
      b=$(cpu_for "$secs_long" "$@")
      d=$(awk -v a="$a" -v b="$b" -v n=$((secs_long - secs_short)) 'BEGIN { d = (b - a) / n * 100; if (d < 0) d = 0; printf "%.1f", d }')
      if [ -z "$best" ] || awk -v d="$d" -v b="$best" 'BEGIN { exit !(d < b) }'; then best=$d; fi
    done
    echo "$best%"
  }
  echo
  echo "real SDL window under xvfb-run, audio device: $(xvfb-run -a env -u TOVU_HEADLESS "$work/device/tovudesk" 2>/dev/null | head -1)"
  printf "%-34s %s\n" "window" "share of one core"
  printf "%-34s %s\n" "empty frame loop" "$(share "$work/empty/tovudesk")"
  printf "%-34s %s\n" "screen idle, new project" "$(share "$work/screen/tovudesk")"
  printf "%-34s %s\n" "screen idle, 16 tracks" "$(share env TOVU_SCREEN_OPEN="$work/sixteen.tovuproj" "$work/screen/tovudesk")"
  printf "%-34s %s\n" "engine alone playing 16 tracks" "$(share env TOVU_SCREEN_OPEN="$work/sixteen.tovuproj" "$work/engine/tovudesk")"
  printf "%-34s %s\n" "screen playing 16 tracks" "$(share env TOVU_SCREEN_OPEN="$work/sixteen.tovuproj" TOVU_SCREEN_PLAY=1 "$work/screen/tovudesk")"
else
  echo "xvfb-run not found: the real window's figures are skipped"
fi
echo "load average after: $(bench_load)"
