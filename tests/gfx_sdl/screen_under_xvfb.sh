#!/bin/sh
# Opens the workstation's screen (the shipped tovu/ program) in a real SDL
# window on a virtual X display, lets it draw 30 frames and keeps a
# screenshot of frame 25 as <out.png> for a person to look at. Exits 77
# (skipped) when xvfb-run is not installed.
#   screen_under_xvfb.sh <run folder> <out.png>
set -eu
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not found: skipped"; exit 77; }
dist="$(cd "$1" && pwd)"
out="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run/assets" "$work/run/instruments" "$work/cwd"
ln "$dist/tovudesk" "$work/run/tovudesk" 2>/dev/null || cp "$dist/tovudesk" "$work/run/tovudesk"
for m in "$dist"/*.so; do ln -s "$m" "$work/run/"; done
cp -r "$dist/tovu" "$work/run/tovu"
cd "$work/cwd"
# The X client libraries keep allocations until exit; they are not ours.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
TOVU_SCREEN_FRAMES=30 TOVU_SCREEN_SNAP=25 TOVU_SCREEN_SHOTS=1 \
  xvfb-run -a -s "-screen 0 1400x900x24" "$work/run/tovudesk" > "$work/out" 2>&1 || {
  cat "$work/out"; exit 1; }
cat "$work/out"
shot="$(ls "$work/run/screenshots/"*_screen_25_1280x720.png 2>/dev/null | head -1)"
[ -n "$shot" ] || { echo "no screenshot of frame 25"; exit 1; }
# A PNG of 1280 x 720: the signature, then IHDR's width and height.
dims="$(od -An -tu1 -j16 -N8 "$shot" | tr -s ' ')"
[ "$dims" = " 0 0 5 0 0 0 2 208" ] || { echo "unexpected PNG size: $dims"; exit 1; }
cp "$shot" "$out"
echo "screenshot: $out"
