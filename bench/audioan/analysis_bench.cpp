// Analysis time per minute of audio. The audio is the WAV file named by
// AUDIOAN_BENCH_WAV (analysis_compare.sh passes the file it also gives
// aubio), else a minute made here: plucked triads on a 120 BPM click.
// Each benchmark's "per_minute" counter is the seconds one minute takes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <variant>
#include <vector>

#include "audioan/pitch_estimate.h"
#include "audioan/song_analysis.h"
#include "daw/analysis/music_tempo.h"
#include "daw/project/audio_load.h"

namespace {

using namespace tovu;

// The default rate belongs to the generated minute; a decoded file replaces it with its own.
struct Song {
    std::vector<float> mono;
    std::uint32_t rate = 44100;
};

const Song& song() {
    static const Song s = [] {
        Song out;
        // The source is chosen once per process. If the variable is unset, or the file does not
        // decode to audio, control falls through to the generated minute.
        if (const char* path = std::getenv("AUDIOAN_BENCH_WAV")) {
            auto got = daw::decode_wav_file(path);
            if (auto* audio = std::get_if<daw::DecodedAudio>(&got)) {
                out.rate = audio->rate;
                // The decoded samples are interleaved left and right, so there are half as many
                // mono samples, each the mean of a pair.
                out.mono.resize(audio->stereo.size() / 2);
                for (std::size_t i = 0; i < out.mono.size(); ++i)
                    out.mono[i] = 0.5f * (audio->stereo[2 * i] + audio->stereo[2 * i + 1]);
                return out;
            }
        }
        const double chord[3] = {261.63, 329.63, 392.0};
        out.mono.resize(60 * out.rate);
        for (std::size_t i = 0; i < out.mono.size(); ++i) {
            const double t = static_cast<double>(i) / out.rate;
            // Seconds since the last beat: at 120 BPM a beat lasts 0.5 s.
            const double u = std::fmod(t, 0.5);
            double v = 0;
            // The phase follows t and runs on across beats, while the decay restarts with u and
            // falls to exp(-1.5), about 0.22, before the next pluck.
            for (double hz : chord) v += 0.2 * std::sin(2 * std::numbers::pi * hz * t) * std::exp(-3 * u);
            // The click fills the first 10 ms of a beat, 441 samples at 44.1 kHz.
            if (u < 0.01) v += 0.5 * std::sin(2 * std::numbers::pi * 2000 * t);
            out.mono[i] = static_cast<float>(v);
        }
        return out;
    }();
    return s;
}

// Call this after the timed loop, when the iteration count is final. The inverted rate is elapsed
// time over minutes processed: 10 iterations of a 2-minute file in 4 s give 4 / 20 = 0.2.
void report(benchmark::State& state) {
    const double minutes = static_cast<double>(song().mono.size()) / song().rate / 60.0;
    state.counters["per_minute"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * minutes, benchmark::Counter::kIsRate |
                                                                                  benchmark::Counter::kInvert);
}

void BM_Tempo(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(daw::music_bpm(song().mono, song().rate));
    report(state);
}
BENCHMARK(BM_Tempo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TempoOnsetsAndGrid(benchmark::State& state) {
    for (auto _ : state) {
        // The grid needs a tempo first, so this time includes the work measured by BM_Tempo.
        const float bpm = daw::music_bpm(song().mono, song().rate);
        benchmark::DoNotOptimize(audioan::music_beat_grid(song().mono, song().rate, bpm));
    }
    report(state);
}
BENCHMARK(BM_TempoOnsetsAndGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Key(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(audioan::music_key(song().mono, song().rate));
    report(state);
}
BENCHMARK(BM_Key)->Unit(benchmark::kMillisecond)->UseRealTime();

// A pitch estimate every 2048 samples over the minute, as a tuner polls.
void BM_PitchTrack(benchmark::State& state) {
    const auto& s = song();
    // Windows do not overlap, and a tail shorter than 2048 is dropped: the generated 2,646,000
    // samples give 1,291 windows and leave 2,032 samples.
    for (auto _ : state)
        for (std::size_t at = 0; at + 2048 <= s.mono.size(); at += 2048)
            benchmark::DoNotOptimize(audioan::music_mic_pitch(std::span<const float>(s.mono).subspan(at, 2048), s.rate));
    report(state);
}
BENCHMARK(BM_PitchTrack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
