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
. "$(dirname "$0")/../lib.sh"
bench="${MEDLEY_BENCH:-$root/build/release/bench/medley_bench}"
bench_need_exe "$bench" "bash scripts/build.sh release"
bench_need_tools aubio aubiopitch /usr/bin/python3
bench_work_folder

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

json="$work/bench.json"
"$bench" --benchmark_filter='ab_analysis' --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$json"
tovu=$(bench_json_rate "$json" ab_analysis)
tempo=$(bench_cpu aubio tempo -i "$work/take.wav")
pitch=$(bench_cpu aubiopitch -p yinfft -i "$work/take.wav")
/usr/bin/python3 - "$tovu" "$tempo" "$pitch" <<'PY'
import sys
tovu, tempo, pitch = map(float, sys.argv[1:])
peers = (tempo + pitch) / 10  # per second of audio
print(f"a-cappella analysis  tovu {tovu:.4f} s/s   aubio tempo + aubiopitch yinfft {peers:.4f} s/s   ratio {tovu / peers:.2f}")
PY
