// The a-cappella tools of the medley on ten seconds of a sung-like phrase at
// 44.1 kHz stereo, as real-time factors ("realtime": seconds of audio per
// second of processing): fitting the take to a tempo ten percent slower, and
// rendering a harmony voice a third to a fifth above each line; and the
// analysis of a take whose name carries no tempo: the tempo measured, the
// chops cut, the key, the bar phase and the hook phrases found
// (bench/medley/acap_compare.sh sets it beside aubio).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "../daw/block_loop.h"
#include "daw/chops/chop_slicing.h"
#include "medley/acap_harmony.h"
#include "medley/acap_record.h"

namespace {

constexpr std::uint32_t kAbRate = 44100;
constexpr std::size_t kAbSeconds = 10;

// Lines of 1.2 s with 0.3 s breaths, each a four-harmonic tone on a scale step.
std::vector<float> ab_phrase() {
    const std::size_t n = kAbSeconds * kAbRate;
    std::vector<float> out(2 * n, 0.0f);
    static constexpr int kSteps[] = {0, 4, 7, 5, 2, 9, 7};
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kAbRate;
        const auto k = static_cast<std::size_t>(t / 1.5);
        const double in_line = t - 1.5 * static_cast<double>(k);
        if (in_line > 1.2) continue;
        const double hz = 440.0 * std::pow(2.0, (57 + kSteps[k % 7] - 69.0) / 12.0);
        const double env = std::min({1.0, in_line / 0.02, (1.2 - in_line) / 0.02});
        double v = 0;
        for (int h = 1; h <= 4; ++h) v += 0.3 / h * std::sin(2 * std::numbers::pi * hz * h * in_line);
        out[2 * i] = out[2 * i + 1] = static_cast<float>(env * v);
    }
    return out;
}

void ab_fit(benchmark::State& state) {
    const auto x = ab_phrase();
    for (auto _ : state) benchmark::DoNotOptimize(tovu::medley::prepare_acapella_audio(x, 1.1, 0));
    tovu::bench::count_realtime(state, kAbSeconds);
}

void ab_harmony(benchmark::State& state) {
    const auto x = ab_phrase();
    tovu::medley::MedleyHarmonyRule rule;
    rule.rate = kAbRate;
    rule.seconds_per_beat = 0.5;
    rule.tuning.mode = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(tovu::medley::render_harmony_voice(x, kAbRate, 0, x.size() / 2, rule));
    tovu::bench::count_realtime(state, kAbSeconds);
}

void ab_analysis(benchmark::State& state) {
    const auto x = ab_phrase();
    for (auto _ : state) {
        const tovu::medley::AcapellaTempo tempo = tovu::medley::acapella_tempo("take", x, kAbRate);
        const double bpm = tempo.bpm > 1 ? tempo.bpm : 120.0;
        const tovu::daw::chops::ChopSet set = tovu::daw::chops::build_vocal_chops(x, kAbRate, bpm, 0, {});
        benchmark::DoNotOptimize(tovu::medley::key_from_chops(set));
        benchmark::DoNotOptimize(tovu::medley::find_bar_phase(set));
        benchmark::DoNotOptimize(tovu::medley::hook_phrase_list(set));
    }
    tovu::bench::count_realtime(state, kAbSeconds);
}

}  // namespace

BENCHMARK(ab_analysis)->Unit(benchmark::kMillisecond);
BENCHMARK(ab_fit)->Unit(benchmark::kMillisecond);
BENCHMARK(ab_harmony)->Unit(benchmark::kMillisecond);
