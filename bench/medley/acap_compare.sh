#!/usr/bin/env bash
# The a-cappella analysis beside aubio, in one run, on the same ten seconds
# of a sung-like take (lines of 1.2 s on scale steps with breaths between):
# tovu's tempo, chops, key, bar phase and hook phrases beside `aubio tempo`
# plus `aubiopitch -p yinfft` (the beat and the pitch track the analysis
# needs). Prints each side's CPU seconds per second of audio and the
# tovu/peer ratio (below 1: tovu is faster); the peers' figure includes
# their process starts.
# Build first: bash scripts/build.sh release (or ninja medley_bench there).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bench="${MEDLEY_BENCH:-$root/build/release/bench/medley_bench}"
runs="${BENCH_RUNS:-5}"
[ -x "$bench" ] || { echo "no $bench (bash scripts/build.sh release)" >&2; exit 1; }
for tool in aubio aubiopitch /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The benchmark's take (ab_phrase in acap_bench.cpp), written as 16-bit WAV.
/usr/bin/python3 - "$work/take.wav" <<'PY'
import math, struct, sys, wave
rate, secs = 44100, 10
steps = [0, 4, 7, 5, 2, 9, 7]
frames = bytearray()
for i in range(rate * secs):
    t = i / rate
    k = int(t / 1.5)
    x = t - 1.5 * k
    v = 0.0
    if x <= 1.2:
        hz = 440.0 * 2 ** ((57 + steps[k % 7] - 69) / 12)
        env = min(1.0, x / 0.02, (1.2 - x) / 0.02)
        v = env * sum(0.3 / h * math.sin(2 * math.pi * hz * h * x) for h in range(1, 5))
    s = struct.pack('<h', max(-32767, min(32767, int(v * 32767))))
    frames += s + s
w = wave.open(sys.argv[1], 'wb')
w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate); w.writeframes(bytes(frames)); w.close()
PY

cpu() {  # median user+system seconds of a command over $runs runs
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%U %S" "$@" 2>&1 >/dev/null | tail -1 | awk '{print $1 + $2}'
  done | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}

json="$work/bench.json"
"$bench" --benchmark_filter='ab_analysis' --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$json"
tovu=$(/usr/bin/python3 -c 'import json,sys
d = json.load(open(sys.argv[1]))
for b in d["benchmarks"]:
    if b["name"] == "ab_analysis_median":
        print(1.0 / b["realtime"])' "$json")
tempo=$(cpu aubio tempo -i "$work/take.wav")
pitch=$(cpu aubiopitch -p yinfft -i "$work/take.wav")
/usr/bin/python3 - "$tovu" "$tempo" "$pitch" <<'PY'
import sys
tovu, tempo, pitch = map(float, sys.argv[1:])
peers = (tempo + pitch) / 10  # per second of audio
print(f"a-cappella analysis  tovu {tovu:.4f} s/s   aubio tempo + aubiopitch yinfft {peers:.4f} s/s   ratio {tovu / peers:.2f}")
PY
