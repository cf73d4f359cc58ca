#!/usr/bin/env bash
# The sung-audio tools beside their nearest peers, in one run, on the same
# ten seconds of a voice-like phrase: pitch tracking beside aubiopitch
# (yinfft), tuning beside sox's pitch shifter (the same kind of work: one
# resynthesis of every sample). Prints each side's CPU seconds per second of
# audio and the tovu/peer ratio (below 1: tovu is faster).
# Build first: bash scripts/build.sh release (or ninja daw_bench there).
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bench="${DAW_BENCH:-$root/build/release/bench/daw_bench}"
bench_need_exe "$bench" "bash scripts/build.sh release"
bench_need_tools sox aubiopitch /usr/bin/python3
bench_work_folder

# The benchmark's phrase: half-second notes of a six-harmonic tone, a fifth
# of a semitone sharp, with 5.5 Hz vibrato.
/usr/bin/python3 - "$work/phrase.wav" <<'PY'
import math, struct, sys, wave
rate, secs = 44100, 10
steps = [0, 2, 4, 5, 7, 5, 4, 2]
phase, frames = 0.0, bytearray()
for i in range(rate * secs):
    t = i / rate
    note = 57 + steps[int(t * 2) % 8]
    hz = 440.0 * 2 ** ((note + 0.2 + 0.2 * math.sin(2 * math.pi * 5.5 * t) - 69) / 12)
    phase += 2 * math.pi * hz / rate
    v = sum(0.25 / k * math.sin(k * phase) for k in range(1, 7))
    s = struct.pack('<h', max(-32767, min(32767, int(v * 32767))))
    frames += s + s
w = wave.open(sys.argv[1], 'wb')
w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate); w.writeframes(bytes(frames)); w.close()
PY

json="$work/bench.json"
"$bench" --benchmark_filter='vb_(track|tune_scale)' --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$json"
aubio=$(bench_cpu aubiopitch -p yinfft -i "$work/phrase.wav")
sox_t=$(bench_cpu sox "$work/phrase.wav" "$work/out.wav" pitch 20)
track=$(bench_json_rate "$json" vb_track)
tune=$(bench_json_rate "$json" vb_tune_scale)
/usr/bin/python3 - "$track" "$aubio" "$tune" "$sox_t" <<'PY'
import sys
track, aubio, tune, sox = map(float, sys.argv[1:])
aubio, sox = aubio / 10, sox / 10  # per second of audio
print(f"pitch tracking   tovu {track:.4f} s/s   aubiopitch yinfft {aubio:.4f} s/s   ratio {track / aubio:.2f}")
print(f"tuning to scale  tovu {tune:.4f} s/s   sox pitch 20      {sox:.4f} s/s   ratio {tune / sox:.2f}")
PY
