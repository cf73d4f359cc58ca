#!/bin/sh
# Runs the SDL smoke test on a virtual X display; exits 77 (skipped) when
# xvfb-run is not installed.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not found: skipped"; exit 77; }
# The X client libraries keep allocations until exit; they are not ours.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
