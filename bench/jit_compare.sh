#!/usr/bin/env bash
# Whole-process times of the JIT benchmarks (recursive fib(35), a numeric
# while loop of 10^8 steps) against LuaJIT and Lua 5.4: best of N runs, wall
# time and CPU time (user + system, which load on the machine disturbs
# less), and the tovu/peer ratios. TOVU_JIT_OPT picks the code generator's
# level (0, 1 or 2) and TOVU_JIT_LEVEL the MIR optimiser's (0 to 3).
# BENCH_PAIRS=N (e.g. 11) measures instead N interleaved pairs (tovu, then
# LuaJIT) with `perf stat`: median CPU time (task-clock) of each, the median
# of the per-pair ratios, and each process's page faults; the load average is
# printed before and after, since on a shared machine it moves the figures.
# Build first: bash scripts/build.sh release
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

# "task_clock_ms page_faults" of one run.
stat_run() {
  perf stat -x, -e task-clock,page-faults "$@" 2>&1 >/dev/null |
    awk -F, '/task-clock/ { t = $1 } /page-faults/ { f = $1 } END { print t, f }'
}

# The executable with its modules (the JIT's code generator among them,
# unless the executable carries it).
for w in fib35 while1e8; do
  mkdir -p "$work/$w"
  cp "$dist"/tovudesk "$work/$w/"
  cp "$dist"/*.so "$work/$w/" 2>/dev/null || true
  cp -r "$progs/$w/tovu" "$work/$w/"
done

if [ "${BENCH_PAIRS:-0}" -gt 0 ]; then
  command -v perf >/dev/null || { echo "BENCH_PAIRS needs perf (linux-perf)" >&2; exit 1; }
  echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
  printf "%-10s %9s %7s %9s %7s %6s\n" workload tovu_ms faults luajit_ms faults ratio
  for w in fib35 while1e8; do
    for _ in $(seq "$BENCH_PAIRS"); do
      echo "$(cd "$work/$w" && stat_run ./tovudesk) $(stat_run luajit "$progs/$w.lua")"
    done | awk -v w="$w" '
      function median(a, n,   i, j, t) {
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
      }
      { t[NR] = $1; tf[NR] = $2; l[NR] = $3; lf[NR] = $4; r[NR] = $1 / $3 }
      END { printf "%-10s %9.1f %7d %9.1f %7d %6.2f\n", w, median(t, NR), median(tf, NR), median(l, NR), median(lf, NR), median(r, NR) }'
  done
  echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi

printf "%-10s %-8s %8s %8s\n" workload runner wall_s cpu_s
for w in fib35 while1e8; do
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
