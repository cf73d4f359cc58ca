#!/usr/bin/env bash
# The song analysis beside aubio, in one run, on the same minute of audio
# (sox: plucked triads over a 120 BPM click): tempo, onsets and beat grid
# beside `aubio tempo`, and a pitch track beside `aubio pitch -m yinfft`.
# Prints each side's CPU seconds per minute of audio and the tovu/aubio ratio
# (below 1: tovu is faster).
# Build first: bash scripts/build.sh release (or ninja audioan_bench there).
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bench="${AUDIOAN_BENCH:-$root/build/release/bench/audioan_bench}"
bench_need_exe "$bench" "bash scripts/build.sh release"
bench_need_tools aubio sox /usr/bin/python3
bench_work_folder

sox -n -r 44100 -c 1 -b 16 "$work/click.wav" synth 0.03 noise fade 0 0.03 0.025 pad 0 0.47 repeat 119
sox -n -r 44100 -c 1 -b 16 "$work/chords.wav" synth 2 pluck C4 pluck E4 pluck G4 channels 1 repeat 29
sox -m "$work/click.wav" "$work/chords.wav" -b 16 "$work/minute.wav" trim 0 60

json="$work/bench.json"
AUDIOAN_BENCH_WAV="$work/minute.wav" "$bench" --benchmark_filter='BM_TempoOnsetsAndGrid|BM_PitchTrack' \
  --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true --benchmark_format=json >"$json"
tempo=$(bench_cpu aubio tempo "$work/minute.wav")
pitch=$(bench_cpu aubio pitch -m yinfft "$work/minute.wav")
/usr/bin/python3 - "$json" "$tempo" "$pitch" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
per = {b["name"].rsplit("_", 1)[0].split("/")[0]: b["per_minute"] for b in d["benchmarks"] if b["name"].endswith("_median")}
tempo, pitch = float(sys.argv[2]), float(sys.argv[3])
t_tempo, t_pitch = per["BM_TempoOnsetsAndGrid"], per["BM_PitchTrack"]
print(f"tempo+onsets+grid  tovu {t_tempo:.4f} s/min   aubio tempo         {tempo:.4f} s/min   ratio {t_tempo / tempo:.2f}")
print(f"pitch track        tovu {t_pitch:.4f} s/min   aubio pitch yinfft  {pitch:.4f} s/min   ratio {t_pitch / pitch:.2f}")
PY
