// Three minutes of a stereo mix at 48 kHz: the scan reads the song once;
// each prediction and the gain search work on its 8-frame blocks. The
// *File benchmarks read the file named by TOVU_LOUDNESS_FILE instead (the
// side-by-side script hands ffmpeg the same file) and report the reading.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "daw/analysis/mix_measure.h"
#include "daw/audio_io/audio_decoder.h"
#include "mix/loudness_scan.h"

namespace {

const std::vector<float>& song() {
    static const std::vector<float> s = [] {
        const std::size_t frames = 48000 * 180;
        std::vector<float> out(2 * frames);
        std::uint32_t noise = 1;
        for (std::size_t i = 0; i < frames; ++i) {
            noise = noise * 1664525u + 1013904223u;
            const float hit = (i % 24000) < 600 ? 0.8f : 0.0f;
            const float x = 0.2f * std::sin(static_cast<float>(i) * 0.0287f) + hit * (static_cast<float>(noise >> 9) / 8388608.0f - 1.0f);
            out[2 * i] = x;
            out[2 * i + 1] = 0.9f * x;
        }
        return out;
    }();
    return s;
}

void BM_LoudnessScan(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tovu::mix::measure_loudness_true_peak(song(), 48000));
}
BENCHMARK(BM_LoudnessScan)->Unit(benchmark::kMillisecond);

void BM_LoudnessAfterMaster(benchmark::State& state) {
    const tovu::mix::LoudnessScan scan = tovu::mix::measure_loudness_true_peak(song(), 48000);
    for (auto _ : state) benchmark::DoNotOptimize(tovu::mix::loudness_after_master(scan, 6, -1, 0.1f, 0.00185f));
}
BENCHMARK(BM_LoudnessAfterMaster)->Unit(benchmark::kMillisecond);

void BM_MatchMasterGain(benchmark::State& state) {
    const tovu::mix::LoudnessScan scan = tovu::mix::measure_loudness_true_peak(song(), 48000);
    for (auto _ : state) benchmark::DoNotOptimize(tovu::mix::match_master_gain(scan, -9, -1, 0.0398f, 0.00185f));
}
BENCHMARK(BM_MatchMasterGain)->Unit(benchmark::kMillisecond);

// The decoded file of TOVU_LOUDNESS_FILE, or nothing (empty stereo).
const tovu::daw::DecodedAudio& file_audio() {
    static const tovu::daw::DecodedAudio a = [] {
        const char* path = std::getenv("TOVU_LOUDNESS_FILE");
        if (path == nullptr) return tovu::daw::DecodedAudio{};
        auto got = tovu::daw::decode_audio_file(path);
        if (auto* d = std::get_if<tovu::daw::DecodedAudio>(&got)) return std::move(*d);
        return tovu::daw::DecodedAudio{};
    }();
    return a;
}

// The scan and the integrated loudness read from it at unity gain (no
// limiting below +60 dBFS), as the mixing assistant reads a mix.
void BM_LoudnessScanFile(benchmark::State& state) {
    const tovu::daw::DecodedAudio& a = file_audio();
    if (a.stereo.empty()) {
        state.SkipWithError("set TOVU_LOUDNESS_FILE to a readable audio file");
        return;
    }
    const float rate = static_cast<float>(a.rate);
    float lufs = -70.0f;
    for (auto _ : state) {
        const tovu::mix::LoudnessScan scan = tovu::mix::measure_loudness_true_peak(a.stereo, rate);
        lufs = tovu::mix::loudness_after_master(scan, 0, 60, 0.1f, 0.002f);
        benchmark::DoNotOptimize(lufs);
    }
    state.counters["lufs"] = lufs;
    state.counters["audio_s"] = static_cast<double>(a.stereo.size() / 2) / a.rate;
}
BENCHMARK(BM_LoudnessScanFile)->Unit(benchmark::kMillisecond);

// The gated meter of the mix measurement on the same file.
void BM_AnalysisLoudnessFile(benchmark::State& state) {
    const tovu::daw::DecodedAudio& a = file_audio();
    if (a.stereo.empty()) {
        state.SkipWithError("set TOVU_LOUDNESS_FILE to a readable audio file");
        return;
    }
    float lufs = -70.0f;
    for (auto _ : state) {
        lufs = tovu::daw::analysis_loudness(a.stereo, static_cast<float>(a.rate));
        benchmark::DoNotOptimize(lufs);
    }
    state.counters["lufs"] = lufs;
    state.counters["audio_s"] = static_cast<double>(a.stereo.size() / 2) / a.rate;
}
BENCHMARK(BM_AnalysisLoudnessFile)->Unit(benchmark::kMillisecond);

}  // namespace
