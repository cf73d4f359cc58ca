#!/usr/bin/env bash
# Start-up of a large program: a generated program of plain functions of six
# lines each (about 1 MB of tovu, bench/startup/gen_large_program.py) whose
# entry calls only the first one, on both of tovu's roads, against LuaJIT
# and Lua 5.4 loading and running the same program written in Lua. Paired
# rounds (bench/startup/first_line.py): the wall time until the first line
# is printed and the CPU time of the whole process, medians, and the
# medians and the largest of the per-round ratios to LuaJIT, and every
# round's ratios. Before it, a `print(1)` program on both roads against
# Debian's CPython (/usr/bin/python3) printing 1, the same way.
#   BENCH_ROUNDS (default 11), BENCH_BYTES (default 1048576),
#   BENCH_CPUS (default 4-7: the cores taskset pins every run to).
# Build first: bash scripts/build.sh release
set -euo pipefail
. "$(dirname "$0")/lib.sh"
rounds="${BENCH_ROUNDS:-11}"
cpus="${BENCH_CPUS:-4-7}"
bench_need_run_folder

bench_work_folder
bench_lay_out "$work"
pin="taskset -c $cpus"
python="${BENCH_PYTHON:-/usr/bin/python3}"
if [ -x "$python" ]; then
  small="$work/small"
  mkdir -p "$small/tovu"
  cp "$dist"/tovudesk "$small/"
  printf 'bind start = do {\n    print(1)\n}\n' >"$small/tovu/main.tovu"
  echo 'print(1)' >"$work/print1.py"
  echo "print(1): load average $(bench_load); pinned to cores $cpus"
  python3 "$root/bench/startup/first_line.py" "$rounds" \
    "tovu-jit=$pin $small/tovudesk" "tovu-interp=TOVU_JIT=0 $pin $small/tovudesk" "cpython=$pin $python $work/print1.py"
  echo
fi
functions=$(python3 "$root/bench/startup/gen_large_program.py" "$work" --bytes "${BENCH_BYTES:-1048576}")
echo "$functions functions, tovu $(wc -c <"$work/tovu/main.tovu") bytes, Lua $(wc -c <"$work/large.lua") bytes;" \
  "load average $(bench_load); pinned to cores $cpus"

cmds=("tovu-jit=$pin $work/tovudesk" "tovu-interp=TOVU_JIT=0 $pin $work/tovudesk")
command -v lua5.4 >/dev/null && cmds+=("lua5.4=$pin $(command -v lua5.4) $work/large.lua")
command -v luajit >/dev/null || { echo "no luajit on the PATH" >&2; exit 1; }
cmds+=("luajit=$pin $(command -v luajit) $work/large.lua")
cd "$work"
python3 "$root/bench/startup/first_line.py" "$rounds" "${cmds[@]}"
echo "load average after: $(bench_load)"
