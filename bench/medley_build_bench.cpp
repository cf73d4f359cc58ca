// The medley build over a small folder of MIDI files (three songs of four
// bars with a lead, a bass, chords and drums): planning and making the
// tracks, clips, transitions and sound design of a six-section medley, and
// the same followed by rendering it to a WAV file. Figures are real-time
// factors ("realtime": seconds of medley per second of work). Set
// MEDLEY_BENCH_MIDI to a folder to keep the MIDI files there (the side-by-
// side script hands them to FluidSynth).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/call_wrapper.h"
#include "runtime/interpreter.h"
#include "runtime/value.h"

using namespace tovu::runtime;

namespace {

namespace fs = std::filesystem;

// A failed call and a result that isn't a number both come back as -1.0. build() leans on this: an
// end beat of -1 fails its beats > 0 test and the build counts as failed.
double medley_bench_call(Interpreter& in, std::string_view name, std::vector<Value> args) {
    BuiltinResult r = call_builtin_profiled(in, name, args);
    return r.ok() && r.value().kind() == Value::Number ? r.value().as_number() : -1.0;
}

// A failed call or a non-text result becomes an empty string, which then matches neither summary
// prefix in build().
std::string medley_bench_text(Interpreter& in, std::string_view name, std::vector<Value> args) {
    BuiltinResult r = call_builtin_profiled(in, name, args);
    return r.ok() && r.value().kind() == Value::Str ? std::string(r.value().as_str()) : std::string();
}

// Writes the three songs; answers the folder.
fs::path medley_bench_folder(Interpreter& in, const fs::path& base) {
    const fs::path m = base / "midi";
    fs::create_directories(m);
    const auto N = [](double v) { return Value::number(v); };
    // MIDI keys: middle C and the D and F above it. The lead, bass and chord patterns are all
    // offsets from the song's root.
    const int roots[] = {60, 62, 65};
    for (int s = 0; s < 3; ++s) {
        const int root = roots[s];
        // Starts each song from a new project, so the export at the end of the pass holds this
        // song's tracks and not the previous ones too.
        medley_bench_call(in, "daw_new", {});
        const double lead = medley_bench_call(in, "daw_track_add", {Value::str("synth"), Value::str("")});
        // 16 beats are the four bars of four. The track number returned by daw_track_add addresses
        // the track in the clip and note calls that follow.
        medley_bench_call(in, "daw_clip_add_midi", {N(lead), N(0), N(16)});
        for (int i = 0; i < 16; ++i)
            medley_bench_call(in, "daw_note_add", {N(lead), N(0), N(i), N(0.75), N(root + 12 + (i % 4) * 2), N(0.8)});
        const double bass = medley_bench_call(in, "daw_track_add", {Value::str("synth"), Value::str("")});
        medley_bench_call(in, "daw_clip_add_midi", {N(bass), N(0), N(16)});
        // Root and fifth in turn, two octaves down, every second beat: root 60 gives 36, 43, 36,
        // 43 and so on.
        for (int i = 0; i < 8; ++i)
            medley_bench_call(in, "daw_note_add", {N(bass), N(0), N(i * 2), N(1.5), N(root - 24 + (i % 2) * 7), N(0.9)});
        const double pad = medley_bench_call(in, "daw_track_add", {Value::str("synth"), Value::str("")});
        medley_bench_call(in, "daw_clip_add_midi", {N(pad), N(0), N(16)});
        // A major triad held for a whole bar: root 60 gives 60, 64 and 67 at beats 0, 4, 8 and 12.
        for (int i = 0; i < 4; ++i)
            for (int d : {0, 4, 7}) medley_bench_call(in, "daw_note_add", {N(pad), N(0), N(i * 4), N(4), N(root + d), N(0.6)});
        const double kit = medley_bench_call(in, "daw_track_add", {Value::str("drums"), Value::str("")});
        medley_bench_call(in, "daw_clip_add_midi", {N(kit), N(0), N(16)});
        for (int i = 0; i < 16; ++i) {
            // General MIDI drum keys: bass drum (36) on even beats and snare (38) on odd ones,
            // with a closed hi-hat (42) on each half beat between.
            medley_bench_call(in, "daw_note_add", {N(kit), N(0), N(i), N(0.25), N(36 + (i % 2) * 2), N(0.9)});
            medley_bench_call(in, "daw_note_add", {N(kit), N(0), N(i + 0.5), N(0.25), N(42), N(0.6)});
        }
        medley_bench_call(in, "daw_midi_export_project", {Value::str((m / ("song" + std::to_string(s) + ".mid")).string())});
    }
    // Leaves an empty project behind instead of the last song; the songs now live only in the
    // exported files.
    medley_bench_call(in, "daw_new", {});
    return m;
}

// Owns the interpreter and the folder of songs. Each benchmark constructs one before its timing
// loop, so writing the MIDI files is not part of the figure.
struct MedleyBenchSetup {
    std::unique_ptr<Interpreter> in;
    fs::path base;
    fs::path folder;
    // True only for a temporary folder made here. The destructor deletes the folder on this flag
    // alone, so one named by MEDLEY_BENCH_MIDI is kept.
    bool own = false;
    MedleyBenchSetup() {
        ::setenv("TOVU_HEADLESS", "1", 1);
        in = interp_new();
        // A variable that is set but empty counts as unset.
        if (const char* keep = std::getenv("MEDLEY_BENCH_MIDI"); keep && *keep) {
            base = fs::path(keep);
        } else {
            // mkdtemp replaces the X characters in place, so the template has to be a writable
            // string and not a literal.
            std::string tmpl = (fs::temp_directory_path() / "tovu-medley-bench-XXXXXX").string();
            base = ::mkdtemp(tmpl.data());
            own = true;
        }
        folder = medley_bench_folder(*in, base);
    }
    ~MedleyBenchSetup() {
        // The interpreter goes first, so nothing it owns still uses the folder when the files are
        // removed.
        in.reset();
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the process.
        std::error_code ec;
        if (own) fs::remove_all(base, ec);
    }
    // One build on an empty project; answers the medley's length in seconds.
    double build() {
        // Without a new project, each iteration would build on top of the one before and the
        // timings would not be comparable.
        medley_bench_call(*in, "daw_new", {});
        const std::string summary = medley_bench_text(
            *in, "daw_song_medley_build",
            {Value::str(folder.string()), Value::number(2), Value::number(6), Value::str(""), Value::str(""),
             Value::str(""), Value::number(1), Value::number(0), Value::str("rolls=1")});
        // rfind with position 0 tests for a prefix. Any other text, the empty string included,
        // counts as failure and gives 0.0.
        if (summary.rfind("Mashup: ", 0) != 0 && summary.rfind("Medley: ", 0) != 0) return 0.0;
        const double beats = medley_bench_call(*in, "daw_end_beat", {});
        return beats > 0 ? medley_bench_call(*in, "daw_secs_at", {Value::number(beats)}) : 0.0;
    }
};

void BM_MedleyPlanAndBuild(benchmark::State& state) {
    MedleyBenchSetup s;
    double seconds = 0.0;
    for (auto _ : state) seconds = s.build();
    // Written as a negated comparison so that 0, -1 and NaN all count as failure. Only the last
    // iteration's length is tested.
    if (!(seconds > 0.0)) state.SkipWithError("the medley build failed");
    state.counters["medley_s"] = seconds;
    // This counter kind multiplies by the iterations and divides by the elapsed time, which
    // UseRealTime makes wall time: a 180-second medley built in 0.5 s reads 360.
    state.counters["realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MedleyPlanAndBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MedleyBuildAndRender(benchmark::State& state) {
    MedleyBenchSetup s;
    // Sits beside the midi folder, not in it, so the folder given to the next build still holds
    // only the songs.
    const std::string wav = (s.base / "medley.wav").string();
    double seconds = 0.0;
    for (auto _ : state) {
        seconds = s.build();
        // Start 0 and end 0 mean the whole song, and the last 0 means no tail. Each iteration
        // writes to the same path.
        medley_bench_call(*s.in, "daw_bounce", {Value::str(wav), Value::number(0), Value::number(0), Value::number(0)});
    }
    if (!(seconds > 0.0)) state.SkipWithError("the medley build failed");
    state.counters["medley_s"] = seconds;
    state.counters["realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MedleyBuildAndRender)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
