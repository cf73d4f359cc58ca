#!/usr/bin/env bash
# Frames per CPU second of the workstation's screen, headless, with a
# 16-track project open on each page, beside an empty frame loop (a
# 1280x720 window that only presents). Each figure is taken from two runs
# of different lengths (FRAMES_SHORT and FRAMES_LONG frames), so start-up
# and the project's loading cancel out: extra frames / extra CPU seconds
# (user + system), best of BENCH_RUNS pairs.
# Build first: bash scripts/build.sh release
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dist="${TOVU_DIST:-$root/build/release/dist}"
runs="${BENCH_RUNS:-3}"
short="${FRAMES_SHORT:-50}"
long="${FRAMES_LONG:-250}"
[ -x "$dist/tovudesk" ] || { echo "no run folder at $dist (bash scripts/build.sh release)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A run folder holding the given tovu/ folder.
lay_out() {
  mkdir -p "$1"
  cp "$dist"/tovudesk "$1/"
  cp "$dist"/*.so "$1/" 2>/dev/null || true
  cp -r "$2" "$1/tovu"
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

lay_out "$work/screen" "$dist/tovu"
mkdir -p "$work/empty_src"
cat > "$work/empty_src/main.tovu" <<'TOVU'
bind start = do {
    gfx_window(1280, 720, "empty", 1)
    bind limit = to_number(env_get("TOVU_SCREEN_FRAMES", "0"))
    bind n = 0
    while n < limit {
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
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-34s %s\n" "loop" "frames per CPU second"
printf "%-34s %s\n" "empty frame loop" "$(fps 40 "$work/empty/tovudesk")"
printf "%-34s %s\n" "screen, new project" "$(fps 1 "$work/screen/tovudesk")"
printf "%-34s %s\n" "screen, 16 tracks, edit page" "$(fps 1 env TOVU_SCREEN_OPEN="$work/sixteen.tovuproj" "$work/screen/tovudesk")"
printf "%-34s %s\n" "screen, 16 tracks, mixer page" "$(fps 1 env TOVU_SCREEN_OPEN="$work/sixteen.tovuproj" TOVU_SCREEN_PAGE=1 "$work/screen/tovudesk")"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
