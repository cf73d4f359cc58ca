#!/usr/bin/env bash
# Whole-process times of the JIT benchmarks (recursive fib(35), a numeric
# while loop of 10^8 steps) against LuaJIT and Lua 5.4: best of N runs, wall
# time and CPU time (user + system, which load on the machine disturbs
# less), and the tovu/peer ratios. TOVU_JIT_OPT picks the code generator's
# level (0, 1 or 2) and TOVU_JIT_LEVEL the MIR optimiser's (0 to 3). Build first:
# bash scripts/build.sh release
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dist="${TOVU_DIST:-$root/build/release/dist}"
runs="${BENCH_RUNS:-5}"
progs="$root/bench/jit_programs"
[ -x "$dist/tovudesk" ] || { echo "no run folder at $dist (bash scripts/build.sh release)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# "wall cpu" of the best run (by CPU time).
best() {
  local best_cpu="" best_wall="" out
  for _ in $(seq "$runs"); do
    /usr/bin/time -o "$work/.time" -f "%e %U %S" "$@" >/dev/null 2>&1 || true
    out=$(tail -1 "$work/.time")
    local wall cpu
    wall=$(echo "$out" | awk '{print $1}')
    cpu=$(echo "$out" | awk '{printf "%.2f", $2 + $3}')
    if [ -z "$best_cpu" ] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then
      best_cpu="$cpu"; best_wall="$wall"
    fi
  done
  echo "$best_wall $best_cpu"
}

printf "%-10s %-8s %8s %8s\n" workload runner wall_s cpu_s
for w in fib35 while1e8; do
  mkdir -p "$work/$w"
  # The executable with its modules (the JIT's code generator among them).
  cp "$dist"/tovudesk "$dist"/*.so "$work/$w/"
  cp -r "$progs/$w/tovu" "$work/$w/"
  read -r tw tc < <(best "$work/$w/tovudesk")
  # The interpreter road takes minutes here; BENCH_INTERP=1 adds it.
  iw=-; ic=-
  if [ "${BENCH_INTERP:-0}" = 1 ]; then read -r iw ic < <(TOVU_JIT=0 best "$work/$w/tovudesk"); fi
  read -r jw jc < <(best luajit "$progs/$w.lua")
  read -r lw lc < <(best lua5.4 "$progs/$w.lua")
  printf "%-10s %-8s %8s %8s\n" "$w" tovu-jit "$tw" "$tc" "$w" tovu-int "$iw" "$ic" "$w" luajit "$jw" "$jc" \
    "$w" lua5.4 "$lw" "$lc"
  awk -v t="$tc" -v j="$jc" -v l="$lc" -v w="$w" \
    'BEGIN { printf "%-10s cpu ratio tovu-jit/luajit %.2f, tovu-jit/lua5.4 %.2f\n", w, t / j, t / l }'
done
