#!/usr/bin/env bash
# Runs the physics scene headless with the built tovudesk and leaves its PNG
# frames in the given folder (default: a new temporary folder).
#   bash tools/physics_scene/run.sh [build dir] [output dir]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build/ci}"
out="${2:-$(mktemp -d)}"
mkdir -p "$out/tovu" "$out/assets" "$out/instruments"
cp "$build/src/app/tovudesk" "$out/"
cp "$here/main.tovu" "$out/tovu/"
(cd "$out" && TOVU_HEADLESS=1 ./tovudesk)
echo "frames in $out"
