#!/usr/bin/env bash
# The medley build beside FluidSynth on the same MIDI files, in one run: the
# benchmark writes its three small songs into a folder, builds a six-section
# medley from them (plan, tracks, clips, transitions, sound design) and also
# builds and renders it to WAV; FluidSynth renders the same three files with
# FluidR3_GM (reverb and chorus off). Prints CPU seconds per second of music
# for each and the tovu/peer ratio (below 1: tovu is faster). The peer only
# plays the files; the build side arranges them into a new song as well, so
# the render line is the like-for-like one. FluidSynth's time is taken with
# and without the notes and the difference used, so loading its 140 MB
# SoundFont is not counted.
# Build first: bash scripts/build.sh release (or ninja tovu_bench there).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
bench="${TOVU_BENCH:-$root/build/release/bench/tovu_bench}"
sf2="${SF2:-/usr/share/sounds/sf2/FluidR3_GM.sf2}"
bench_need_exe "$bench" "bash scripts/build.sh release"
bench_need_tools fluidsynth /usr/bin/python3
[ -f "$sf2" ] || { echo "needs $sf2 (fluid-soundfont-gm)" >&2; exit 1; }
bench_work_folder

json="$work/bench.json"
MEDLEY_BENCH_MIDI="$work" "$bench" --benchmark_filter='BM_Medley' --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$json"

# An empty file of the same format, for FluidSynth's start-up and loading.
/usr/bin/python3 - "$work/empty.mid" <<'PY'
import struct, sys
ev = b"\x00\xFF\x2F\x00"
with open(sys.argv[1], "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
    f.write(b"MTrk" + struct.pack(">I", len(ev)) + ev)
PY

fs_songs=$(bench_cpu fluidsynth -ni -q -R 0 -C 0 -r 48000 -F "$work/songs.wav" "$sf2" "$work"/midi/*.mid)
fs_empty=$(bench_cpu fluidsynth -ni -q -R 0 -C 0 -r 48000 -F "$work/empty.wav" "$sf2" "$work/empty.mid")
fs_seconds=$(/usr/bin/python3 -c 'import sys, wave
w = wave.open(sys.argv[1]); print(w.getnframes() / w.getframerate())' "$work/songs.wav")
/usr/bin/python3 - "$json" "$fs_songs" "$fs_empty" "$fs_seconds" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
songs, empty, secs = map(float, sys.argv[2:])
rate = {}
for b in d["benchmarks"]:
    if b["name"].endswith("_median"):
        rate[b["name"].split("/")[0].replace("_median", "")] = (1.0 / b["realtime"], b["medley_s"])
fs = max(songs - empty, 1e-6) / secs
build, med_s = rate["BM_MedleyPlanAndBuild"]
render, _ = rate["BM_MedleyBuildAndRender"]
print(f"medley of {med_s:.1f} s from 3 files; FluidSynth plays the files ({secs:.1f} s)")
print(f"plan + build     tovu {build:.4f} s/s   fluidsynth render {fs:.4f} s/s   ratio {build / fs:.2f}")
print(f"build + render   tovu {render:.4f} s/s   fluidsynth render {fs:.4f} s/s   ratio {render / fs:.2f}")
PY
