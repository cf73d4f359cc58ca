#!/usr/bin/env bash
# Runs the tovu workloads in bench/programs through the release run folder
# and the same workloads in Python 3 and Lua 5.4, and prints wall times and
# tovu/peer ratios. Build first: bash scripts/build.sh release
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dist="${TOVU_DIST:-$root/build/release/dist}"
runs="${BENCH_RUNS:-3}"

if [ ! -x "$dist/tovudesk" ]; then
  echo "no run folder at $dist (bash scripts/build.sh release)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$dist/." "$work/"

# Best wall time of $runs runs, in seconds; empty when the command fails.
best_time() {
  local best="" t0 t1 t
  for _ in $(seq "$runs"); do
    t0=$(date +%s.%N)
    if ! "$@" >/dev/null 2>"$work/.err"; then
      echo ""
      return
    fi
    t1=$(date +%s.%N)
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best="$t"; fi
  done
  echo "$best"
}

ratio() {
  if [ -z "$1" ] || [ -z "$2" ]; then echo "-"; return; fi
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }'
}

lua_bin="$(command -v lua5.4 || true)"
py_bin=""
# Resolve the interpreter itself: version-manager shims add their own start-up time.
if command -v python3 >/dev/null; then py_bin="$(python3 -c 'import sys; print(sys.executable)')"; fi

printf "%-12s %9s %9s %9s %10s %10s\n" program tovu python lua tovu/py tovu/lua
for prog in "$root"/bench/programs/*.tovu; do
  name="$(basename "$prog" .tovu)"
  cp "$prog" "$work/tovu/main.tovu"
  t_tovu="$(best_time "$work/tovudesk")"
  t_py=""; t_lua=""
  [ -n "$py_bin" ] && t_py="$(best_time "$py_bin" "$root/bench/peers/$name.py")"
  [ -n "$lua_bin" ] && t_lua="$(best_time "$lua_bin" "$root/bench/peers/$name.lua")"
  printf "%-12s %9s %9s %9s %10s %10s\n" "$name" "${t_tovu:-fail}" "${t_py:--}" "${t_lua:--}" \
    "$(ratio "$t_tovu" "$t_py")" "$(ratio "$t_tovu" "$t_lua")"
done
