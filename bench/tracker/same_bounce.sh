#!/usr/bin/env bash
# Checks that two builds of module_bounce (or one build on different
# numbers of processors: the DSP pool has no workers below three) bounce
# the real modules to the same samples. Prints per module "identical" or
# the number of differing 16-bit samples and the largest difference.
#   bash bench/tracker/same_bounce.sh OLD_module_bounce NEW_module_bounce
#   CPUS="0 0-3 all"   the processor sets (taskset -c) each build runs on
#   MODULES="a.mod"    modules of your own instead of the four of compare.sh
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
old="$1" new="$2"
g=/usr/share/games
modules=(${MODULES:-$g/tecnoballz/musics/fridge-in-space_from_reg-zbb.mod $g/ceferino/music/menu.xm
  $g/powermanga/sounds/music_menu.zik $g/pingus/data/music/gd-matth.it})
cpus="${CPUS:-0 0-3 all}"
bench_work_folder
# The module samples unpack under the temporary folder: one of this run's
# own, which no other program on the machine clears while it renders.
export TMPDIR="$work"

run() {  # binary cpus module out
  if [ "$2" = all ]; then "$1" "$3" "$4" >/dev/null; else taskset -c "$2" "$1" "$3" "$4" >/dev/null; fi
}

for m in "${modules[@]}"; do
  run "$old" all "$m" "$work/ref.wav"
  for b in old new; do
    for c in $cpus; do
      bin="$old"; [ "$b" = new ] && bin="$new"
      run "$bin" "$c" "$m" "$work/x.wav"
      printf "%-36s %-4s cpus %-5s " "$(basename "$m")" "$b" "$c"
      python3 - "$work/ref.wav" "$work/x.wav" <<'PY'
import array, sys, wave
def pcm(p):
    with wave.open(p) as w:
        return array.array('h', w.readframes(w.getnframes()))
a, b = pcm(sys.argv[1]), pcm(sys.argv[2])
if a == b:
    print("identical")
else:
    n = min(len(a), len(b))
    diff = [abs(a[i] - b[i]) for i in range(n) if a[i] != b[i]]
    print(f"{len(diff)} samples differ (largest {max(diff, default=0)}), lengths {len(a)} and {len(b)}")
PY
    done
  done
done
