#!/usr/bin/env bash
# The mixing assistant's loudness scan beside ffmpeg's ebur128 filter, in
# one run, on the same files: a three-minute song-like mix at 48 kHz (bass,
# a hat pattern with gaps, pink noise) and a pad at 44.1 kHz. For each file
# it prints both integrated loudness readings and their difference (the
# scan must agree within 0.1 LU), then each side's CPU seconds per second of
# audio and the tovu/ffmpeg ratio (below 1: tovu is faster). ffmpeg runs
# with its true-peak meter on (the scan measures true peak too), and its
# decode-only time is taken off, as the benchmark decodes the file before
# it starts timing. The gated meter of the mix measurement is shown too.
# Build first: bash scripts/build.sh release (or ninja mix_bench there).
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bench="${MIX_BENCH:-$root/build/release/bench/mix_bench}"
bench_need_exe "$bench" "bash scripts/build.sh release"
bench_need_tools ffmpeg sox /usr/bin/python3
bench_work_folder

sox -n -r 48000 -c 2 -b 24 "$work/song.wav" synth 180 sine 55 sine 6000 pinknoise \
  tremolo 2 90 gain -9 2>/dev/null
sox -n -r 44100 -c 2 -b 16 "$work/pad.wav" synth 180 sine 220 sine 330 sine 440 \
  tremolo 0.25 40 gain -14 2>/dev/null

for f in song pad; do
  file="$work/$f.wav"
  json="$work/$f.json"
  TOVU_LOUDNESS_FILE="$file" "$bench" --benchmark_filter='File' --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$json"
  ebur="$(ffmpeg -nostdin -hide_banner -nostats -i "$file" -af ebur128=peak=true:framelog=verbose -f null - 2>&1)"
  with=$(bench_cpu ffmpeg -nostdin -hide_banner -nostats -i "$file" -af ebur128=peak=true:framelog=verbose -f null -)
  decode=$(bench_cpu ffmpeg -nostdin -hide_banner -nostats -i "$file" -f null -)
  EBUR="$ebur" /usr/bin/python3 - "$f" "$json" "$with" "$decode" <<'PY'
import json, os, re, sys
name, path, with_fx, decode = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
text = os.environ["EBUR"]
lufs = float(re.findall(r"I:\s+(-?[0-9.]+) LUFS", text)[-1])
peak = re.findall(r"Peak:\s+(-?[0-9.]+|-inf) dBFS", text)
rows = {}
for b in json.load(open(path))["benchmarks"]:
    if b["name"].endswith("_median"):
        rows[b["name"][:-len("_median")]] = b
scan, gated = rows["BM_LoudnessScanFile"], rows["BM_AnalysisLoudnessFile"]
secs = scan["audio_s"]
ms = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}
t_scan = scan["cpu_time"] * ms[scan["time_unit"]] / secs
t_gated = gated["cpu_time"] * ms[gated["time_unit"]] / secs
ff = max(with_fx - decode, 1e-6) / secs
print(f"{name}: {secs:.0f} s of audio, ffmpeg true peak {peak[-1] if peak else '?'} dBFS")
print(f"  loudness   tovu scan {scan['lufs']:.2f} LUFS   gated meter {gated['lufs']:.2f} LUFS   ffmpeg ebur128 {lufs:.2f} LUFS"
      f"   difference {scan['lufs'] - lufs:+.2f} LU")
print(f"  cpu        tovu scan {t_scan:.5f} s/s   gated meter {t_gated:.5f} s/s   ffmpeg ebur128 {ff:.5f} s/s"
      f"   ratio {t_scan / ff:.2f}")
PY
done
