#!/usr/bin/env bash
# Runs the tovu workloads in bench/programs through the release run folder
# and the same workloads in Python 3, Lua 5.4 and LuaJIT (where present), and
# prints the median times and, per workload, the median of the paired
# tovu/peer ratios. Build first: bash scripts/build.sh release
#   BENCH_ROAD=interpreter (default) runs tovu with TOVU_JIT=0, =jit lets
#     programs with an entry take the JIT road;
#   BENCH_CLOCK=cpu (default) times user + system CPU of the whole process,
#     which other work on the machine disturbs far less (through `perf stat`'s
#     task clock where perf can count, to the microsecond; else through
#     /usr/bin/time, to 10 ms); =wall, wall time.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
road="${BENCH_ROAD:-interpreter}"
clock="${BENCH_CLOCK:-cpu}"
case "$road" in
  interpreter) export TOVU_JIT=0 ;;
  jit) unset TOVU_JIT ;;
  *) echo "BENCH_ROAD is interpreter or jit" >&2; exit 2 ;;
esac

bench_need_run_folder

bench_work_folder
cp -r "$dist/." "$work/"

# perf counts the task clock only where the kernel lets this user do so.
use_perf=0
if [ "$clock" = cpu ] && bench_perf_ok; then
  use_perf=1
fi

# Time of one run in seconds (see BENCH_CLOCK); empty when the command fails.
one_time() {
  if [ "$use_perf" = 1 ]; then
    if ! perf stat -x, -e task-clock -o "$work/.time" "$@" >/dev/null 2>"$work/.err"; then
      echo ""
      return
    fi
    # CSV: milliseconds first, on the task-clock line.
    awk -F, '/task-clock/ { printf "%.4f", $1 / 1000 }' "$work/.time"
    return
  fi
  if [ "$clock" = cpu ]; then
    if ! /usr/bin/time -o "$work/.time" -f "%U %S" "$@" >/dev/null 2>"$work/.err"; then
      echo ""
      return
    fi
    awk '{ printf "%.4f", $1 + $2 }' "$work/.time"
    return
  fi
  local t0 t1
  t0=$(date +%s.%N)
  if ! "$@" >/dev/null 2>"$work/.err"; then
    echo ""
    return
  fi
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}

# Median of the numbers given; empty when any is empty.
median() {
  local n=$#
  for v in "$@"; do [ -z "$v" ] && { echo ""; return; }; done
  printf '%s\n' "$@" | sort -g | awk -v n="$n" '{ a[NR] = $1 } END {
    if (n % 2) printf "%.4f", a[(n + 1) / 2]; else printf "%.4f", (a[n / 2] + a[n / 2 + 1]) / 2 }'
}

# Median over the runs of the per-run ratio a/b (runs are paired: each run
# times tovu and every peer back to back, so load changes hit both sides).
paired_ratio() {
  local -n as=$1 bs=$2
  local rs=() i
  for i in "${!as[@]}"; do
    if [ -z "${as[$i]}" ] || [ -z "${bs[$i]:-}" ]; then echo "-"; return; fi
    rs+=("$(awk -v a="${as[$i]}" -v b="${bs[$i]}" 'BEGIN { if (b > 0) printf "%.4f", a / b; else print "" }')")
  done
  local m
  m="$(median "${rs[@]}")"
  [ -z "$m" ] && { echo "-"; return; }
  printf "%.2fx" "$m"
}

# Debian's own interpreters: a version-manager shim first on the PATH adds
# its start-up time and may run a different build.
py_bin=/usr/bin/python3
[ -x "$py_bin" ] || py_bin="$(command -v python3 || true)"
lua_bin="$(command -v lua5.4 || true)"
luajit_bin="$(command -v luajit || true)"

echo "tovu: $dist/tovudesk; python: ${py_bin:-none} ($("${py_bin:-false}" --version 2>&1 || true));" \
  "lua: ${lua_bin:-none}; luajit: ${luajit_bin:-none}; tovu road: $road; $clock time" \
  "($( [ "$use_perf" = 1 ] && echo "perf task clock" || echo "/usr/bin/time" )), median of $runs" \
  "paired runs, whole processes"
printf "%-14s %8s %8s %8s %8s %9s %9s %9s\n" program tovu python lua luajit tovu/py tovu/lua tovu/jit
for prog in "$root"/bench/programs/*.tovu; do
  name="$(basename "$prog" .tovu)"
  cp "$prog" "$work/tovu/main.tovu"
  t_tovu=(); t_py=(); t_lua=(); t_jit=()
  for _ in $(seq "$runs"); do
    t_tovu+=("$(one_time "$work/tovudesk")")
    [ -n "$py_bin" ] && t_py+=("$(one_time "$py_bin" "$root/bench/peers/$name.py")")
    [ -n "$lua_bin" ] && t_lua+=("$(one_time "$lua_bin" "$root/bench/peers/$name.lua")")
    [ -n "$luajit_bin" ] && t_jit+=("$(one_time "$luajit_bin" "$root/bench/peers/$name.lua")")
  done
  printf "%-14s %8s %8s %8s %8s %9s %9s %9s\n" "$name" \
    "$(median "${t_tovu[@]}")" "$( [ -n "$py_bin" ] && median "${t_py[@]}")" \
    "$( [ -n "$lua_bin" ] && median "${t_lua[@]}")" "$( [ -n "$luajit_bin" ] && median "${t_jit[@]}")" \
    "$(paired_ratio t_tovu t_py)" "$(paired_ratio t_tovu t_lua)" "$(paired_ratio t_tovu t_jit)"
done
