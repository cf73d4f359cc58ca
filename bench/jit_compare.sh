#!/usr/bin/env bash
# Whole-process times of the JIT benchmarks (recursive fib(35), a numeric
# while loop of 10^8 steps, 10^7 calls of a closure through a higher-order
# function) against LuaJIT and Lua 5.4: best of N runs, wall
# time and CPU time (user + system, which load on the machine disturbs
# less), and the tovu/peer ratios. TOVU_JIT_LEVEL picks the MIR optimiser's
# level (0 to 3).
# BENCH_PAIRS=N (e.g. 11) measures instead N interleaved rounds with `perf
# stat`, each running tovu, then LuaJIT and Lua 5.4 once: the
# median CPU time (task-clock) and page faults of each, and the medians of
# the per-round ratios to LuaJIT and to Lua 5.4; the load average is printed
# before and after, since on a shared machine it moves the figures.
# BENCH_WORKLOADS picks the programs of bench/jit_programs (default: all
# three). Build first: bash scripts/build.sh release
set -euo pipefail
. "$(dirname "$0")/lib.sh"
progs="$root/bench/jit_programs"
bench_need_run_folder

bench_work_folder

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

# The executable with its modules.
for w in ${BENCH_WORKLOADS:-fib35 while1e8 closures}; do
  bench_lay_out "$work/$w" "$progs/$w/tovu"
done

if [ "${BENCH_PAIRS:-0}" -gt 0 ]; then
  command -v perf >/dev/null || { echo "BENCH_PAIRS needs perf (linux-perf)" >&2; exit 1; }
  echo "load average before: $(bench_load)"
  printf "%-10s %-8s %9s %7s %9s %9s\n" workload runner cpu_ms faults /luajit /lua5.4
  for w in ${BENCH_WORKLOADS:-fib35 while1e8 closures}; do
    for _ in $(seq "$BENCH_PAIRS"); do
      line="$(cd "$work/$w" && stat_run ./tovudesk)"
      echo "$line $(stat_run luajit "$progs/$w.lua") $(stat_run lua5.4 "$progs/$w.lua")"
    done | awk -v w="$w" -v names="tovu-jit" "$bench_awk_median"'
      { k = NF / 2; for (c = 1; c <= k; c++) { t[c, NR] = $(2 * c - 1); f[c, NR] = $(2 * c) } }
      END {
        n = split(names, nm, " "); nm[n + 1] = "luajit"; nm[n + 2] = "lua5.4"
        for (c = 1; c <= k; c++) {
          for (r = 1; r <= NR; r++) {
            tt[r] = t[c, r]; ff[r] = f[c, r]; rj[r] = t[c, r] / t[k - 1, r]; rl[r] = t[c, r] / t[k, r]
          }
          printf "%-10s %-8s %9.1f %7d %9.2f %9.2f\n", w, nm[c], median(tt, NR), median(ff, NR), median(rj, NR), median(rl, NR)
        }
      }'
  done
  echo "load average after: $(bench_load)"
  exit 0
fi

printf "%-10s %-8s %8s %8s\n" workload runner wall_s cpu_s
for w in ${BENCH_WORKLOADS:-fib35 while1e8 closures}; do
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
