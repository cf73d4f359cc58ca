#!/usr/bin/env bash
# Whole-process CPU times of the ordinary programs of bench/suite, each
# written alike in tovu, Lua and Python: tovu on the JIT road and on the
# interpreter (TOVU_JIT=0), Lua 5.4, LuaJIT, LuaJIT with its compiler off
# (-joff) and Debian's Python. Each program's outputs must be identical
# on every runner; a difference stops the script. BENCH_RUNS (default 5)
# interleaved rounds run every runner once per program; the table gives
# the median CPU time of each (perf stat's task clock, or user + system
# from /usr/bin/time without perf), tovu's ratios to Lua 5.4 and to
# LuaJIT, and the geometric means of the ratios. BENCH_PROGRAMS picks
# programs (default: all); a folder with a `variants` file runs as each
# of its lines' first word, with the rest of the line (KEY=VALUE settings)
# in every runner's environment; TOVU_BIN names the tovudesk executable (default
# the release build's). Build first: bash scripts/build.sh release
set -euo pipefail
. "$(dirname "$0")/lib.sh"
suite="$root/bench/suite"
bin="${TOVU_BIN:-$root/build/release/src/app/tovudesk}"
python="${BENCH_PYTHON:-/usr/bin/python3}"
bench_need_exe "$bin" "build the release flavour"
bench_need_tools lua5.4 luajit "$python"
# "name folder settings..." of every program the suite holds.
catalogue() {
  local d
  for d in $(cd "$suite" && ls -d */ | tr -d /); do
    if [ -f "$suite/$d/variants" ]; then
      awk -v d="$d" 'NF { name = $1; $1 = ""; print name, d $0 }' "$suite/$d/variants"
    else
      echo "$d $d"
    fi
  done
}
programs="${BENCH_PROGRAMS:-$(catalogue | cut -d' ' -f1)}"
folder_of() { catalogue | awk -v p="$1" '$1 == p { print $2 }'; }
settings_of() { catalogue | awk -v p="$1" '$1 == p { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }
runners="tovu_jit tovu_interp lua5.4 luajit luajit_joff python"

bench_work_folder

# Each tovu program in a run folder of its own: the executable beside
# tovu/main.tovu, as it is shipped.
for p in $programs; do
  f="$(folder_of "$p")"
  [ -n "$f" ] || { echo "no program $p in $suite" >&2; exit 1; }
  mkdir -p "$work/$p/tovu"
  cp "$bin" "$work/$p/tovudesk"
  cp "$suite/$f/main.tovu" "$work/$p/tovu/main.tovu"
done

command_of() {  # program runner -> its command line
  local p="$1" r="$2" f s e
  f="$(folder_of "$p")" s="$(settings_of "$p")"
  e="${s:+env $s }"  # peers start without env when nothing is set
  case "$r" in
    tovu_jit) echo "env $s${s:+ }TOVU_HEADLESS=1 $work/$p/tovudesk" ;;
    tovu_interp) echo "env $s${s:+ }TOVU_HEADLESS=1 TOVU_JIT=0 $work/$p/tovudesk" ;;
    lua5.4) echo "${e}lua5.4 $suite/$f/$f.lua" ;;
    luajit) echo "${e}luajit $suite/$f/$f.lua" ;;
    luajit_joff) echo "${e}luajit -joff $suite/$f/$f.lua" ;;
    python) echo "${e}$python $suite/$f/$f.py" ;;
  esac
}

echo "load average before: $(bench_load)"
for round in $(seq "$runs"); do
  for p in $programs; do
    for r in $runners; do
      out="$work/$p/out.$r"
      echo "$p $r $(bench_cpu_ms "$(command_of "$p" "$r")" "$out")" >>"$work/times"
    done
    if [ "$round" = 1 ]; then
      for r in $runners; do
        cmp -s "$work/$p/out.tovu_jit" "$work/$p/out.$r" && continue
        echo "output of $p differs between tovu_jit and $r:" >&2
        diff "$work/$p/out.tovu_jit" "$work/$p/out.$r" >&2 || true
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
    printf " %9s %9s %9s %9s\n", "jit/lua", "jit/ljit", "int/lua", "int/ljit"
    for (p = 1; p <= np; p++) {
      printf "%-14s", P[p]
      for (r = 1; r <= nr; r++) {
        k = P[p] SUBSEP R[r]
        for (i = 1; i <= n[k]; i++) a[i] = t[k, i]
        m[R[r]] = median(a, n[k]); if (m[R[r]] <= 0) m[R[r]] = 0.1
        printf " %14.1f", m[R[r]]
      }
      q1 = m["tovu_jit"] / m["lua5.4"]; q2 = m["tovu_jit"] / m["luajit"]
      q3 = m["tovu_interp"] / m["lua5.4"]; q4 = m["tovu_interp"] / m["luajit"]
      g1 += log(q1); g2 += log(q2); g3 += log(q3); g4 += log(q4)
      printf " %9.2f %9.2f %9.2f %9.2f\n", q1, q2, q3, q4
    }
    printf "%-14s", "geomean"
    for (r = 1; r <= nr; r++) printf " %14s", ""
    printf " %9.2f %9.2f %9.2f %9.2f\n", exp(g1 / np), exp(g2 / np), exp(g3 / np), exp(g4 / np)
  }' "$work/times"
