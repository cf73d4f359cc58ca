#!/usr/bin/env bash
# Whole-process CPU times of the programs the language was not tuned on,
# each written alike in tovu and Lua: bench/untuned/tune (the set tuning
# may look at) or bench/untuned/judge (the set written apart, for judging
# only). Runners: tovu on the JIT road and on the interpreter road
# (TOVU_JIT=0), both from the shipped run folder (build/release/dist),
# Lua 5.4 and LuaJIT. Every run is pinned to one core (BENCH_CORE, default
# 2) with taskset. A program's outputs must be identical on every runner;
# a difference stops the script. BENCH_RUNS (default 5) interleaved rounds
# run every runner once per program; the table gives the median CPU time
# of each (perf stat's task clock, or user + system from /usr/bin/time
# without perf), tovu's ratios to Lua 5.4 and to LuaJIT and their geometric
# means. BENCH_PROGRAMS picks programs (default: all of the set).
# bench/untuned/tables is a third set: lookups in tables of words and
# counters in lists of lists, written while tuning item reads and compares.
# bench/untuned/judge2 to judge11 were written apart later, by
# engineers who read only the language's documents, each once the set
# before it had been profiled: judge2 and judge3 were then profiled in
# turn, judge4 to judge7 once the next was written, judge8 not; judge9
# was profiled once judge10 was written, judge10 once judge11 was
# written, judge11 once judge12 was written, and judge12 once judge13
# was written; judge13 and judge14 were profiled once judge15 was
# written, judge15 and judge16 once judge17 was written, judge18 once
# judge19 was written; judge17 and judge19 to judge33 were written apart
# as well and have not been profiled: they judge the work done while
# judge13 to judge16 and judge18 were tuned on. bench/untuned/tune2 to tune12
# hold programs the team wrote to tune on.
# Usage: bash bench/untuned/compare.sh tune|tune2|tune3|tune4|tune5|tune6|tune7|tune8|tune9|tune10|tune11|tune12|judge|tables|judge2|judge3|judge4|judge5|judge6|judge7|judge8|judge9|judge10|judge11|judge12|judge13|judge14|judge15|judge16|judge17|judge18|judge19|judge20|judge21|judge22|judge23|judge24|judge25|judge26|judge27|judge28|judge29|judge30|judge31|judge32|judge33
# Build first: bash scripts/build.sh release dist
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
set_name="${1:-judge}"
suite="$root/bench/untuned/$set_name"
[ -d "$suite" ] || { echo "no set $suite (tune to tune12, judge, tables or judge2 to judge33)" >&2; exit 2; }
core="${BENCH_CORE:-2}"
bench_need_run_folder
bench_need_tools lua5.4 luajit taskset
programs="${BENCH_PROGRAMS:-$(cd "$suite" && ls -d */ | tr -d /)}"
runners="tovu_jit tovu_interp lua5.4 luajit"

bench_work_folder

# Each tovu program in a run folder of its own, laid out as shipped.
for p in $programs; do
  [ -f "$suite/$p/main.tovu" ] || { echo "no program $p in $suite" >&2; exit 1; }
  mkdir -p "$work/$p"
  bench_lay_out "$work/$p/run"
  mkdir -p "$work/$p/run/tovu"
  cp "$suite/$p/main.tovu" "$work/$p/run/tovu/main.tovu"
done

command_of() {  # program runner -> its command line
  local p="$1" r="$2" pin="taskset -c $core"
  case "$r" in
    tovu_jit) echo "$pin env TOVU_HEADLESS=1 $work/$p/run/tovudesk" ;;
    tovu_interp) echo "$pin env TOVU_HEADLESS=1 TOVU_JIT=0 $work/$p/run/tovudesk" ;;
    lua5.4) echo "$pin lua5.4 $suite/$p/$p.lua" ;;
    luajit) echo "$pin luajit $suite/$p/$p.lua" ;;
  esac
}

echo "set $set_name, tovu $dist/tovudesk, core $core, load average before: $(bench_load)"
for round in $(seq "$runs"); do
  for p in $programs; do
    for r in $runners; do
      out="$work/$p/out.$r"
      echo "$p $r $(bench_cpu_ms "$(command_of "$p" "$r")" "$out")" >>"$work/times"
    done
    if [ "$round" = 1 ]; then
      for r in $runners; do
        [ -s "$work/$p/out.$r" ] || { echo "no output of $p from $r" >&2; exit 1; }
        cmp -s "$work/$p/out.lua5.4" "$work/$p/out.$r" && continue
        echo "output of $p differs between lua5.4 and $r:" >&2
        diff "$work/$p/out.lua5.4" "$work/$p/out.$r" >&2 || true
        exit 1
      done
    fi
  done
done
echo "load average after: $(bench_load)"

awk -v progs="$programs" -v names="$runners" "$bench_awk_median"'
  { k = $1 SUBSEP $2; n[k]++; t[k, n[k]] = $3 }
  END {
    np = split(progs, P, " "); nr = split(names, R, " ")
    printf "%-14s", "program"
    for (r = 1; r <= nr; r++) printf " %14s", R[r] "_ms"
    printf " %9s %9s %9s\n", "jit/lua", "jit/ljit", "int/lua"
    for (p = 1; p <= np; p++) {
      printf "%-14s", P[p]
      for (r = 1; r <= nr; r++) {
        k = P[p] SUBSEP R[r]
        for (i = 1; i <= n[k]; i++) a[i] = t[k, i]
        m[R[r]] = median(a, n[k]); if (m[R[r]] <= 0) m[R[r]] = 0.1
        printf " %14.1f", m[R[r]]
      }
      q1 = m["tovu_jit"] / m["lua5.4"]; q2 = m["tovu_jit"] / m["luajit"]
      q3 = m["tovu_interp"] / m["lua5.4"]
      g1 += log(q1); g2 += log(q2); g3 += log(q3)
      printf " %9.2f %9.2f %9.2f\n", q1, q2, q3
    }
    printf "%-14s", "geomean"
    for (r = 1; r <= nr; r++) printf " %14s", ""
    printf " %9.2f %9.2f %9.2f\n", exp(g1 / np), exp(g2 / np), exp(g3 / np)
  }' "$work/times"
