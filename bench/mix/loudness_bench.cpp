// Three minutes of a stereo mix at 48 kHz: the scan reads the song once;
// each prediction and the gain search work on its 8-frame blocks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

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

}  // namespace
