#!/usr/bin/env python3
"""Each General MIDI program and the drum kit alone, the shipped program
against FluidSynth: the CPU of the same notes.

Reproduce (release build, peers from scripts/install-deps.sh):
    TOVU_JOBS=4 bash scripts/build.sh release
    python3 bench/midi/programs.py                      # all 128 and the kit
    BENCH_RUNS=3 CPUS=3,5 PROGRAMS="0 4 25 drums" python3 bench/midi/programs.py

For every program, bench/midi/gm_song.py --program writes one song of the
same notes (SONG_SECONDS long, default 40: a triad on every beat and a line of
eighths, 400 notes; the kit's own pattern for the drums). Each song is
rendered to a 48 kHz WAV file by
  - "desk": the shipped workstation, headless (TOVU_HEADLESS=1) in a run
    folder of its own, running a tovu program that imports the song with
    daw_midi_import and writes it with daw_bounce (16-bit WAV, the built-in
    sounds), as bench/midi/compare.sh renders it;
  - "fluidsynth": fluidsynth -ni -q -r 48000 -T wav -F out.wav FluidR3_GM.sf2
    song.mid (its reverb and chorus on, as compare.sh runs it).
Whole processes, CPU = user + system (wait4), each pinned with taskset to
one core; the rounds interleave the two (desk, fluidsynth, desk, ...), and
a program's rounds all run on one core. Programs are spread over the cores
in CPUS (default 0), one worker a core.

The fixed start-up cost, the bank's load included, is measured the same way
on a song of one beat of the same part (0.5 s, five notes) for each
renderer, and given beside the whole figures: "net" is a whole figure less
the start-up of its renderer, so the ratio of the nets is that of the notes'
own work.

Prints a Markdown table (program, notes, desk CPU, FluidSynth CPU, the
median of the per-round ratios, the nets and their ratio) and writes it,
with the raw rounds as TSV, to OUT (default: the work folder, printed).
    BENCH_RUNS=3      rounds per program
    SONG_SECONDS=40   the length of each program's song
    TOVUDESK=path     another build of the workstation
    KEEP=dir          keeps each program's bounces there
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no cache beside the sources
import gm_song  # noqa: E402

SF2 = os.environ.get("SF2", "/usr/share/sounds/sf2/FluidR3_GM.sf2")
DIST = os.environ.get("TOVU_DIST", os.path.join(ROOT, "build/release/dist"))
DESK = os.environ.get("TOVUDESK", os.path.join(DIST, "tovudesk"))
RUNS = int(os.environ.get("BENCH_RUNS", "3"))
SECONDS = float(os.environ.get("SONG_SECONDS", "40"))
CPUS = [c for c in os.environ.get("CPUS", "0").split(",") if c]
KEEP = os.environ.get("KEEP", "")

GM_NAMES = [
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavinet", "Celesta", "Glockenspiel",
    "Music Box", "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer", "Drawbar Organ",
    "Percussive Organ", "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica",
    "Tango Accordion", "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)",
    "Electric Guitar (clean)", "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar",
    "Guitar Harmonics", "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)",
    "Fretless Bass", "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2", "Violin", "Viola",
    "Cello", "Contrabass", "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
    "String Ensemble 1", "String Ensemble 2", "Synth Strings 1", "Synth Strings 2", "Choir Aahs",
    "Voice Oohs", "Synth Voice", "Orchestra Hit", "Trumpet", "Trombone", "Tuba", "Muted Trumpet",
    "French Horn", "Brass Section", "Synth Brass 1", "Synth Brass 2", "Soprano Sax", "Alto Sax",
    "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon", "Clarinet", "Piccolo", "Flute",
    "Recorder", "Pan Flute", "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina", "Lead 1 (square)",
    "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)", "Lead 5 (charang)", "Lead 6 (voice)",
    "Lead 7 (fifths)", "Lead 8 (bass + lead)", "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)",
    "Pad 4 (choir)", "Pad 5 (bowed)", "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)", "FX 5 (brightness)",
    "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)", "Sitar", "Banjo", "Shamisen", "Koto",
    "Kalimba", "Bagpipe", "Fiddle", "Shanai", "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock",
    "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal", "Guitar Fret Noise", "Breath Noise",
    "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter", "Applause", "Gunshot",
]


def note_count(data):
    """Note-ons with a velocity in a file gm_song writes (running status unused)."""
    n, i = 0, 14
    while i < len(data):
        length = int.from_bytes(data[i + 4:i + 8], "big")
        body, j = data[i + 8:i + 8 + length], 0
        while j < len(body):
            while body[j] & 0x80:
                j += 1
            j += 1
            st = body[j]
            if st == 0xFF:
                size = body[j + 2]
                j += 3 + size
            else:
                if st & 0xF0 == 0x90 and body[j + 2] > 0:
                    n += 1
                j += 2 if st & 0xF0 in (0xC0, 0xD0) else 3
        i += 8 + length
    return n


def timed(cpu, cmd, cwd=None, env=None):
    """CPU seconds (user + system) of one whole process pinned to `cpu`."""
    p = subprocess.Popen(["taskset", "-c", cpu] + cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    err = p.stderr.read()
    _, status, ru = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)} failed: {err.decode(errors='replace')[-400:]}")
    return ru.ru_utime + ru.ru_stime


class Worker:
    """One core's run folder and renders."""

    def __init__(self, work, cpu):
        self.cpu = cpu
        self.dir = os.path.join(work, f"cpu{cpu}")
        self.run = os.path.join(self.dir, "run")
        os.makedirs(os.path.join(self.run, "tovu"))
        for f in os.listdir(DIST):
            if f not in ("tovu", "tovudesk", "projects", "tovudesk.log"):
                os.symlink(os.path.join(DIST, f), os.path.join(self.run, f))
        shutil.copy(DESK, os.path.join(self.run, "tovudesk"))
        self.env = dict(os.environ, TOVU_HEADLESS="1")

    def desk(self, song, wav):
        if os.path.exists(wav):
            os.remove(wav)
        with open(os.path.join(self.run, "tovu", "main.tovu"), "w") as f:
            f.write("bind start = do {\n"
                    f"    print(daw_midi_import(\"{song}\", 0))\n"
                    f"    print(daw_bounce(\"{wav}\", 0, 0, 1, 16, \"wav\"))\n"
                    "}\n")
        t = timed(self.cpu, ["./tovudesk"], cwd=self.run, env=self.env)
        if not os.path.exists(wav) or os.path.getsize(wav) == 0:
            raise RuntimeError(f"desk wrote no bounce of {song}")
        return t

    def fluidsynth(self, song, wav):
        return timed(self.cpu, ["fluidsynth", "-ni", "-q", "-r", "48000", "-T", "wav", "-F", wav, SF2, song])

    def rounds(self, song, tag):
        desk, fs = [], []
        for _ in range(RUNS):
            desk.append(self.desk(song, os.path.join(self.dir, f"{tag}.desk.wav")))
            fs.append(self.fluidsynth(song, os.path.join(self.dir, f"{tag}.fluidsynth.wav")))
        if KEEP:
            os.makedirs(KEEP, exist_ok=True)
            for name in ("desk", "fluidsynth"):
                shutil.copy(os.path.join(self.dir, f"{tag}.{name}.wav"), os.path.join(KEEP, f"{tag}.{name}.wav"))
        return desk, fs


def main():
    programs = os.environ.get("PROGRAMS", " ".join([str(p) for p in range(128)] + ["drums"])).split()
    work = tempfile.mkdtemp(prefix="gm_programs.")
    out = os.environ.get("OUT", os.path.join(work, "programs.md"))
    try:
        songs = {}
        for prog in programs:
            p = prog if prog == "drums" else int(prog)
            for tag, secs in ((f"p{prog}", SECONDS), (f"s{prog}", 0.5)):
                path = os.path.join(work, f"{tag}.mid")
                data = gm_song.program_song(p, secs)
                with open(path, "wb") as f:
                    f.write(data)
                songs[tag] = (path, note_count(data))
        workers = [Worker(work, c) for c in CPUS]
        results, raw = {}, []
        todo = list(programs)
        lock = threading.Lock()
        failures = []

        def run(w):
            while True:
                with lock:
                    if not todo:
                        return
                    prog = todo.pop(0)
                try:
                    d, f = w.rounds(songs[f"p{prog}"][0], f"p{prog}")
                    sd, sf = w.rounds(songs[f"s{prog}"][0], f"s{prog}")
                except RuntimeError as e:
                    with lock:
                        failures.append(str(e))
                    return
                with lock:
                    results[prog] = (d, f, sd, sf)
                    raw.append("\t".join([prog, w.cpu] + [f"{x:.3f}" for x in d + f + sd + sf]))
                    print(f"# {prog} on cpu {w.cpu}: desk {statistics.median(d):.3f} s, "
                          f"fluidsynth {statistics.median(f):.3f} s", file=sys.stderr, flush=True)

        threads = [threading.Thread(target=run, args=(w,)) for w in workers]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        if failures:
            sys.exit("\n".join(failures))
        lines = [f"{RUNS} interleaved rounds a program, {SECONDS:g} s songs, cores {','.join(CPUS)}; "
                 f"load average at the end: {open('/proc/loadavg').read().split()[0]}",
                 "",
                 "| program | notes | desk CPU s | FluidSynth CPU s | ratio | desk net s | FluidSynth net s | net ratio |",
                 "|---|---:|---:|---:|---:|---:|---:|---:|"]
        ratios, nets = [], []
        for prog in programs:
            d, f, sd, sf = results[prog]
            ratio = statistics.median([a / b for a, b in zip(d, f)])
            dn = statistics.median(d) - statistics.median(sd)
            fn = statistics.median(f) - statistics.median(sf)
            net = dn / fn if fn > 0 else float("nan")
            ratios.append((ratio, prog))
            nets.append((net, prog))
            name = "drum kit" if prog == "drums" else f"{prog} {GM_NAMES[int(prog)]}"
            lines.append(f"| {name} | {songs[f'p{prog}'][1]} | {statistics.median(d):.3f} | "
                         f"{statistics.median(f):.3f} | {ratio:.3f} | {dn:.3f} | {fn:.3f} | {net:.3f} |")
        sd_all = [statistics.median(results[p][2]) for p in programs]
        sf_all = [statistics.median(results[p][3]) for p in programs]
        lines += ["",
                  f"start-up (one beat of the part), medians over the programs: desk {statistics.median(sd_all):.3f} s, "
                  f"FluidSynth {statistics.median(sf_all):.3f} s",
                  f"ratio over 0.8: {sum(1 for r, _ in ratios if r > 0.8)} of {len(ratios)}; "
                  f"net ratio over 0.8: {sum(1 for r, _ in nets if r > 0.8)} of {len(nets)}",
                  "dearest (ratio): " + ", ".join(f"{p} {r:.3f}" for r, p in sorted(ratios, reverse=True)[:12])]
        text = "\n".join(lines) + "\n"
        print(text)
        with open(out, "w") as f:
            f.write(text)
        with open(out + ".tsv", "w") as f:
            f.write("# program cpu desk*RUNS fluidsynth*RUNS desk_start*RUNS fluidsynth_start*RUNS\n")
            f.write("\n".join(raw) + "\n")
        print(f"written: {out} and {out}.tsv", file=sys.stderr)
    finally:
        if "OUT" in os.environ:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
