// The General MIDI song of bench/midi/gm_song.py (or any MIDI file named by
// TOVU_GM_SONG) imported with the built-in sounds (with TOVU_GM_SOUNDFONT
// naming a bank: the SoundFont player on it) and rendered offline as a
// bounce renders it, the sound handed on chunk by chunk and dropped. Arg 0:
// without the DSP pool; 1: with the process's pool. "realtime" is seconds
// of audio per second of wall time; the CPU column counts the calling
// thread only, so compare whole processes with bench/midi/compare.sh.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "daw/engine/render.h"
#include "gm_song.h"

namespace {

using namespace tovu::daw;

void BM_GmSongRender(benchmark::State& state) {
    const char* path = std::getenv("TOVU_GM_SONG");
    if (!path) {
        state.SkipWithError("set TOVU_GM_SONG to a MIDI file (python3 bench/midi/gm_song.py 60 song.mid)");
        return;
    }
    const char* soundfont = std::getenv("TOVU_GM_SOUNDFONT");
    double audio_s = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string error;
        std::optional<DawEngine> e = bench::gm_song_engine(path, state.range(0) != 0, error, soundfont ? soundfont : "");
        if (!e) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double end = project_end_beat(e->project);
        state.ResumeTiming();
        render_span_to(*e, 0.0, end, 0.0, nullptr, nullptr, 0, 1000, [&](std::span<const float> c) {
            audio_s += static_cast<double>(c.size()) / 2.0 / 48000.0;
            return true;
        });
    }
    state.counters["realtime"] = benchmark::Counter(audio_s, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GmSongRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
