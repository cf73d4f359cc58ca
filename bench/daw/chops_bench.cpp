// The vocal chop tools: finding the onsets of ten seconds of a sung phrase
// and cutting it into chops (as real-time factors, "realtime": seconds of
// 44.1 kHz stereo audio per second of processing) and arranging a 64-beat
// chorus from the chops.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "block_loop.h"
#include "daw/analysis/audio_onsets.h"
#include "daw/chops/chop_arrange.h"
#include "daw/chops/chop_slicing.h"

namespace {

namespace ch = tovu::daw::chops;

constexpr std::uint32_t kCbRate = 44100;
constexpr std::size_t kCbSeconds = 10;

// Notes of 0.3 s every 0.4 s, a four-harmonic tone stepping through a scale.
std::vector<float> cb_phrase() {
    const std::size_t n = kCbSeconds * kCbRate;
    std::vector<float> out(2 * n, 0.0f);
    static constexpr int kSteps[] = {0, 2, 4, 5, 7, 5, 4, 2};
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kCbRate;
        const auto k = static_cast<std::size_t>(t / 0.4);
        const double in_note = t - 0.4 * static_cast<double>(k);
        if (in_note > 0.3) continue;
        const double hz = 440.0 * std::pow(2.0, (57 + kSteps[k % 8] - 69.0) / 12.0);
        const double env = std::min({1.0, in_note / 0.01, (0.3 - in_note) / 0.01});
        double v = 0;
        for (int h = 1; h <= 4; ++h) v += 0.3 / h * std::sin(2 * std::numbers::pi * hz * h * in_note);
        out[2 * i] = out[2 * i + 1] = static_cast<float>(env * v);
    }
    return out;
}

void cb_cut(benchmark::State& state) {
    const auto x = cb_phrase();
    for (auto _ : state) benchmark::DoNotOptimize(ch::build_vocal_chops(x, kCbRate, 120, 0, {}));
    tovu::bench::count_realtime(state, kCbSeconds);
}

void cb_onsets(benchmark::State& state) {
    const auto x = cb_phrase();
    for (auto _ : state) benchmark::DoNotOptimize(tovu::daw::find_audio_onsets(x, kCbRate));
    tovu::bench::count_realtime(state, kCbSeconds);
}

void cb_arrange(benchmark::State& state) {
    const auto x = cb_phrase();
    const ch::ChopSet set = ch::build_vocal_chops(x, kCbRate, 120, 0, {});
    ch::ChopSectionRequest req;
    req.set = &set;
    req.section_name = "Chorus";
    req.length = 64;
    req.level = 0.9;
    req.settings.style = "house";
    for (auto _ : state) benchmark::DoNotOptimize(ch::arrange_vocal_chops(req));
}

}  // namespace

BENCHMARK(cb_onsets)->Unit(benchmark::kMillisecond);
BENCHMARK(cb_cut)->Unit(benchmark::kMillisecond);
BENCHMARK(cb_arrange)->Unit(benchmark::kMillisecond);
