#!/usr/bin/env bash
# The slicer and the vocal chop tools beside their nearest peers, in one run,
# on the same audio: onset finding beside aubioonset, cutting a phrase into
# pitched chops beside aubioonset plus aubiopitch (onsets and a pitch track:
# the same two analyses), and the slicer holding 16 looping slices beside
# FluidSynth holding 16 looping string notes of a SoundFont for two minutes
# (its reverb and chorus off, as the slicer runs none). Prints each
# side's CPU seconds per second of audio and the tovu/peer ratio (below 1:
# tovu is faster). FluidSynth's time is taken with and without the notes and
# the difference used, so loading its 140 MB SoundFont is not counted.
# Build first: bash scripts/build.sh release (or ninja daw_bench there).
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bench="${DAW_BENCH:-$root/build/release/bench/daw_bench}"
sf2="${SF2:-/usr/share/sounds/sf2/FluidR3_GM.sf2}"
bench_need_exe "$bench" "bash scripts/build.sh release"
bench_need_tools aubioonset aubiopitch fluidsynth /usr/bin/python3
[ -f "$sf2" ] || { echo "needs $sf2 (fluid-soundfont-gm)" >&2; exit 1; }
bench_work_folder

# The chop benchmark's phrase (0.3 s notes every 0.4 s, four harmonics), and
# two MIDI files: 16 string notes held for two minutes, and the same file
# without notes.
/usr/bin/python3 - "$work" <<'PY'
import math, struct, sys, wave
d = sys.argv[1]
rate, secs = 44100, 10
steps = [0, 2, 4, 5, 7, 5, 4, 2]
frames = bytearray()
for i in range(rate * secs):
    t = i / rate
    k = int(t / 0.4)
    u = t - 0.4 * k
    v = 0.0
    if u <= 0.3:
        hz = 440.0 * 2 ** ((57 + steps[k % 8] - 69) / 12)
        env = min(1.0, u / 0.01, (0.3 - u) / 0.01)
        v = env * sum(0.3 / h * math.sin(2 * math.pi * hz * h * u) for h in range(1, 5))
    s = struct.pack('<h', max(-32767, min(32767, int(v * 32767))))
    frames += s + s
w = wave.open(d + "/phrase.wav", 'wb')
w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate); w.writeframes(bytes(frames)); w.close()

def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)

def midi(path, notes):
    ev = bytearray(vlq(0) + b"\xC0\x30")  # strings
    for k in notes:
        ev += vlq(0) + bytes([0x90, k, 90])
    for i, k in enumerate(notes):
        ev += vlq(115200 if i == 0 else 0) + bytes([0x80, k, 0])  # 120 s at 120 bpm, 480 ticks a beat
    ev += vlq(0) + b"\xFF\x2F\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
        f.write(b"MTrk" + struct.pack(">I", len(ev)) + ev)

midi(d + "/held.mid", list(range(48, 64)))
midi(d + "/empty.mid", [])
PY

json="$work/bench.json"
"$bench" --benchmark_filter='cb_onsets|cb_cut|BM_Slicer16LoopingSlices/0' --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$json"
onsets=$(bench_cpu aubioonset -i "$work/phrase.wav")
pitch=$(bench_cpu aubiopitch -p yinfft -i "$work/phrase.wav")
fs_held=$(bench_cpu fluidsynth -ni -q -R 0 -C 0 -r 48000 -F "$work/held.wav" "$sf2" "$work/held.mid")
fs_empty=$(bench_cpu fluidsynth -ni -q -R 0 -C 0 -r 48000 -F "$work/empty.wav" "$sf2" "$work/empty.mid")
t_onsets=$(bench_json_rate "$json" cb_onsets); t_onsets=${t_onsets:-nan}  # nan: a build without that benchmark
t_cut=$(bench_json_rate "$json" cb_cut)
t_slicer=$(bench_json_rate "$json" BM_Slicer16LoopingSlices/0)
/usr/bin/python3 - "$t_onsets" "$onsets" "$t_cut" "$pitch" "$t_slicer" "$fs_held" "$fs_empty" <<'PY'
import sys
t_on, on, t_cut, pitch, t_sl, held, empty = map(float, sys.argv[1:])
on, pitch = on / 10, pitch / 10  # per second of audio
fs = max(held - empty, 1e-6) / 120  # two minutes of held notes
print(f"onsets           tovu {t_on:.4f} s/s   aubioonset              {on:.4f} s/s   ratio {t_on / on:.2f}")
print(f"cutting chops    tovu {t_cut:.4f} s/s   aubioonset + aubiopitch {on + pitch:.4f} s/s   ratio {t_cut / (on + pitch):.2f}")
print(f"16 held slices   tovu {t_sl:.4f} s/s   fluidsynth 16 strings   {fs:.4f} s/s   ratio {t_sl / fs:.2f}")
PY
