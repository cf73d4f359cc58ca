# Shared by the bench scripts, which source it after `set -euo pipefail`:
#   . "$(dirname "$0")/lib.sh"        (bench/*.sh)
#   . "$(dirname "$0")/../lib.sh"     (bench/<area>/*.sh)
# It sets `root` (the checkout), `dist` (the release run folder, TOVU_DIST)
# and `runs` (BENCH_RUNS, or the script's own default in bench_runs), and
# gives a work folder removed when the script ends, run folders laid out as
# shipped, and the timing of whole processes.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dist="${TOVU_DIST:-$root/build/release/dist}"
runs="${BENCH_RUNS:-5}"

# bench_runs N: the number of runs when BENCH_RUNS is not set.
bench_runs() { runs="${BENCH_RUNS:-$1}"; }

# bench_need_exe PATH HOW: stops unless PATH is an executable, saying how
# to build it.
bench_need_exe() {
  [ -x "$1" ] || { echo "no $1 ($2)" >&2; exit 1; }
}

# bench_need_run_folder: stops unless the release run folder is built.
bench_need_run_folder() {
  [ -x "$dist/tovudesk" ] || { echo "no run folder at $dist (bash scripts/build.sh dist, or release)" >&2; exit 1; }
}

# bench_need_tools TOOL...: stops at the first peer not on the PATH.
bench_need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
  done
}

# bench_work_folder: `work`, a folder of this run's own, removed at exit.
bench_work_folder() {
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
}

# bench_lay_out DIR [TOVU_DIR]: a run folder as shipped: the executable and
# its modules from the run folder, and TOVU_DIR (when given) as its tovu/.
bench_lay_out() {
  mkdir -p "$1"
  cp "$dist"/tovudesk "$1/"
  cp "$dist"/*.so "$1/" 2>/dev/null || true
  if [ $# -gt 1 ]; then cp -r "$2" "$1/tovu"; fi
}

# bench_link_run_folder DIR EXE: a run folder whose shipped files are links
# to the release run folder's, with EXE copied in as its executable (it runs
# the program beside it) and an empty tovu/ for the program.
bench_link_run_folder() {
  local f
  mkdir -p "$1/tovu"
  for f in "$dist"/*; do
    case "$(basename "$f")" in tovu|tovudesk|projects|tovudesk.log) ;; *) ln -s "$f" "$1/";; esac
  done
  cp "$2" "$1/tovudesk"
}

# bench_load: the load average of the last 1, 5 and 15 minutes.
bench_load() { cut -d' ' -f1-3 /proc/loadavg; }

# bench_cpu CMD...: the median user + system seconds of CMD over $runs runs.
bench_cpu() {
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null | tail -1 | awk '{print $1 + $2}'
  done | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}

# bench_time CMD...: "wall_s cpu_s peak_kib" of one run of CMD (its output
# dropped, its errors in $work/.err); empty when it fails.
bench_time() {
  if ! /usr/bin/time -o "$work/.time" -f "%e %U %S %M" "$@" >/dev/null 2>"$work/.err"; then
    echo ""
    return
  fi
  awk '{ printf "%.3f %.3f %d", $1, $2 + $3, $4 }' "$work/.time"
}

# bench_median N...: the median of the numbers, to three places; "-" for none.
bench_median() {
  printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END {
    if (NR == 0) { print "-"; exit } if (NR % 2) printf "%.3f", a[(NR + 1) / 2]; else printf "%.3f", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

# An awk function for scripts that gather their figures in awk:
# median(a, n) of a[1..n] (it sorts a).
bench_awk_median='
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }'

# bench_perf_ok: true when perf can count this user's task clock.
bench_perf_ok() {
  command -v perf >/dev/null 2>&1 && perf stat -x, -e task-clock -o /dev/null true >/dev/null 2>&1
}

# bench_cpu_ms CMD OUT: the CPU milliseconds of one run of CMD (a command
# line, split on blanks), run in OUT's folder with its standard output in
# OUT; perf's task clock where perf may count it, else user + system time.
bench_cpu_ms() {
  local cmd="$1" out="$2"
  if bench_perf_ok; then
    (cd "$(dirname "$out")" && perf stat -x, -e task-clock -o "$out.stat" $cmd >"$out" 2>/dev/null) || true
    awk -F, '/task-clock/ { printf "%.1f\n", $1 }' "$out.stat"
  else
    (cd "$(dirname "$out")" && /usr/bin/time -o "$out.time" -f "%U %S" $cmd >"$out" 2>/dev/null) || true
    awk '{ printf "%.1f\n", ($1 + $2) * 1000 }' "$out.time"
  fi
}

# bench_json_rate JSON NAME: seconds of CPU per second of audio of the
# benchmark NAME in a Google Benchmark JSON report, from its median's
# realtime counter (audio seconds per second).
bench_json_rate() {
  /usr/bin/python3 -c 'import json,sys
d = json.load(open(sys.argv[1]))
for b in d["benchmarks"]:
    if b["name"] == sys.argv[2] + "_median":
        print(1.0 / b["realtime"])' "$1" "$2"
}
