#!/bin/sh
# Reads what the workstation's screen writes with the field's own programs:
# the exports of the screen-exports and screen-voice golden runs (sheet
# music, MusicXML, tracker modules, karaoke files), and a real tracker
# module imported on the screen and exported again.
#   screen_files_check.sh <tovudesk> <shipped tovu/> <programs dir> <module>...
# The modules (tovu_sdl.so and the others) are taken from beside <tovudesk>'s
# build folder by the caller's symlinks; see tests/CMakeLists.txt.
set -eu
exe="$1"; shipped="$2"; programs="$3"; shift 3
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0

# One run of the shipped screen in a fresh run folder, as the golden test
# does it: run <name> <case dir or ""> <env lines...>
run() {
    name="$1"; case_dir="$2"; shift 2
    r="$work/$name"
    mkdir -p "$r/assets" "$r/instruments" "$r/projects" "$work/cwd"
    # One copy of the executable (another file system may refuse a link),
    # linked into every run folder.
    [ -e "$work/tovudesk" ] || ln "$exe" "$work/tovudesk" 2>/dev/null || cp "$exe" "$work/tovudesk"
    ln "$work/tovudesk" "$r/tovudesk" 2>/dev/null || cp "$work/tovudesk" "$r/tovudesk"
    for m in "$@"; do case "$m" in /*) ln -s "$m" "$r/" ;; esac; done
    cp -r "$shipped" "$r/tovu"
    if [ -n "$case_dir" ]; then cp -r "$case_dir/tovu/." "$r/tovu/"; fi
}

start() {
    r="$work/$1"; shift
    (cd "$work/cwd" && env "$@" "$r/tovudesk") > "$r/out" 2>&1 || { cat "$r/out"; echo "FAIL: the run ended with an error"; exit 1; }
}

check() {
    if "$@" > "$work/check.out" 2>&1; then echo "ok: $*"; else cat "$work/check.out"; echo "FAIL: $*"; fail=1; fi
}

env_of() { grep -v '^$' "$programs/$1/env" | tr '\n' ' '; }

modules="$*"

# Sheet music, MusicXML and tracker modules.
run exports "$programs/screen-exports" $modules
start exports $(env_of screen-exports)
p="$work/exports/projects"
check xmllint --noout "$p/s.svg"
if command -v musicxml2ly >/dev/null 2>&1; then
    check musicxml2ly -o "$work/s.ly" "$p/s.musicxml"
else
    check xmllint --noout "$p/s.musicxml"
fi
check unzip -tq "$p/s.mxl"
if command -v openmpt123 >/dev/null 2>&1; then
    check openmpt123 --info "$p/s.xm"
    check openmpt123 --info "$p/s.it"
else
    echo "openmpt123 not installed: modules not played"
fi

# Karaoke: every LRC line is timed, the SRT cues are numbered and timed,
# the ASS file has its sections and one dialogue per line.
run voice "$programs/screen-voice" $modules
start voice $(env_of screen-voice)
p="$work/voice/projects"
check grep -Eq '^\[00:00\.00\]<00:00\.00>hel<00:00\.50>lo <00:01\.00>my <00:01\.50>love<00:02\.00>$' "$p/k.lrc"
check sh -c "! grep -Ev '^(\[[a-z]+:[^]]*\]|\[[0-9]{2}:[0-9]{2}\.[0-9]{2}\].*)$' '$p/k.lrc'"
for f in k.srt k_karaoke.srt; do
    check awk 'BEGIN{n=0; bad=0} /^[0-9]+$/{n++; if ($0 != n) bad=1; getline t; if (t !~ /^[0-9:]+,[0-9]+ --> [0-9:]+,[0-9]+$/) bad=1} END{exit bad || n == 0}' "$p/$f"
done
check grep -q '^\[Script Info\]' "$p/k.ass"
check grep -q '^\[V4+ Styles\]' "$p/k.ass"
check grep -Eq '^Dialogue: 0,0:00:00\.00,0:00:02\.[0-9]{2},Karaoke,' "$p/k.ass"
# The karaoke page is one whole document that draws on its canvas.
check grep -q '<canvas id="cv">' "$p/k.html"
check grep -q '</html>' "$p/k.html"

# Sheet music as PDF: printed by the browser when there is one, and without
# one (no browser on the search path) the status line names it and how to
# install it, and the screen goes on to the next export.
pdf_run() {
    run "$1" "$programs/screen-exports" $modules
    cp "$here/screen_pdf_input.txt" "$work/$1/tovu/input.txt"
    shift
    start "$@" TOVU_HEADLESS=1 TOVU_HEADLESS_INPUT=tovu/input.txt TOVU_SCREEN_OPEN=tovu/melody.tovuproj \
        TOVU_SCREEN_FRAMES=50 TOVU_SCREEN_TRACE=1
}
pdf_run nobrowser nobrowser PATH=/nonexistent
check grep -q '^status: Sheet music written, but the PDF failed: .*install one with: sudo apt install chromium)$' "$work/nobrowser/out"
check grep -q '^status: Tracker pages written, but the PDF failed: .*install one with: sudo apt install chromium)$' "$work/nobrowser/out"
check grep -q '^status: MusicXML written: p.musicxml and p.mxl' "$work/nobrowser/out"
browser=""
for b in google-chrome google-chrome-stable chromium chromium-browser; do
    if command -v "$b" >/dev/null 2>&1; then browser="$b"; break; fi
done
if [ -n "$browser" ] && command -v pdfinfo >/dev/null 2>&1; then
    pdf_run pdf pdf
    check grep -q '^status: Sheet music: 1 bar(s), 1 track(s), 1 page(s) in projects$' "$work/pdf/out"
    check pdfinfo "$work/pdf/projects/p.pdf"
    check grep -q '^status: Export Tracker: [1-9][0-9]* page(s) in projects$' "$work/pdf/out"
    check pdfinfo "$work/pdf/projects/t.pdf"
else
    echo "no browser or pdfinfo: the printed PDF is not checked"
fi

# A karaoke video, made by ffmpeg as a background job: the run lasts until
# it is done, and ffprobe reads what was made.
if command -v ffprobe >/dev/null 2>&1; then
    run video "$programs/screen-voice" $modules
    cp "$here/screen_video_input.txt" "$work/video/tovu/input.txt"
    start video TOVU_HEADLESS=1 TOVU_HEADLESS_INPUT=tovu/input.txt TOVU_SCREEN_OPEN=tovu/melody.tovuproj \
        TOVU_SCREEN_PAGE=4 TOVU_SCREEN_FRAMES=35 TOVU_SCREEN_TRACE=1
    check grep -q '^status: Karaoke video: making projects/v.mp4...$' "$work/video/out"
    check grep -q '^status: Karaoke video: projects/v.mp4$' "$work/video/out"
    check sh -c "ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '$work/video/projects/v.mp4' | grep -qx video"
else
    echo "ffmpeg not installed: the karaoke video is not checked"
fi

# The sound catalogue of the instruments the workstation ships: one sound
# found by a word and loaded onto the track.
run catalogue "$programs/screen-sounds" $modules
rmdir "$work/catalogue/instruments"
cp -r "$shipped/../instruments" "$work/catalogue/instruments"
cp "$here/screen_catalogue_input.txt" "$work/catalogue/tovu/input.txt"
start catalogue TOVU_HEADLESS=1 TOVU_HEADLESS_INPUT=tovu/input.txt TOVU_SCREEN_OPEN=tovu/melody.tovuproj \
    TOVU_SCREEN_PAGE=5 TOVU_SCREEN_FRAMES=21 TOVU_SCREEN_TRACE=1
check grep -Eq '^status: The sound catalogue: [1-9][0-9]* sounds$' "$work/catalogue/out"
check grep -q '^status: Melody plays 808 Glide$' "$work/catalogue/out"

# A real module: imported into tracks, then written as IT and played.
module=""
for m in /usr/share/games/ceferino/music/menu.xm /usr/share/games/tecnoballz/musics/area1-game.mod; do
    if [ -f "$m" ]; then module="$m"; break; fi
done
if [ -n "$module" ]; then
    run module "" $modules
    cp "$module" "$work/module/projects/menu.xm"
    cp "$here/screen_module_input.txt" "$work/module/tovu/input.txt"
    start module TOVU_HEADLESS=1 TOVU_HEADLESS_INPUT=tovu/input.txt TOVU_SCREEN_FRAMES=32 TOVU_SCREEN_TRACE=1
    check grep -Eq '^status: Imported [1-9][0-9]* tracks from projects/menu.xm$' "$work/module/out"
    check grep -q '^status: Export Tracker: 1 module(s) in projects: IT: ' "$work/module/out"
    if command -v openmpt123 >/dev/null 2>&1; then check openmpt123 --info "$work/module/projects/again.it"; fi
else
    echo "no tracker module installed (ceferino-data, tecnoballz-data): import not checked"
fi
exit $fail
