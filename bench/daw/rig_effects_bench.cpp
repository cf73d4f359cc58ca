// The guitar rig with whole presets loaded, the time-warp and the growl
// effect: 60 seconds of stereo 48 kHz audio in the engine's 64-frame blocks.
// The "realtime" counter is seconds of audio per second of processing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "block_loop.h"
#include "daw/fx/effect_factory.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr std::size_t kSeconds = 60;

// Plucked-string-like notes: a decaying, slightly detuned pair of partial
// series every half second, so drives, gates and tails all have work.
const std::vector<float>& guitar_material() {
    static const std::vector<float> audio = [] {
        const auto frames = kSeconds * static_cast<std::size_t>(kRate);
        std::vector<float> a(2 * frames);
        const float notes[] = {82.4f, 110.0f, 146.8f, 196.0f, 246.9f, 329.6f};
        for (std::size_t i = 0; i < frames; ++i) {
            const std::size_t note = i / 24000;
            const float t = static_cast<float>(i % 24000) / kRate;
            const float f = notes[note % 6];
            float v = 0.0f;
            for (int h = 1; h <= 8; ++h)
                v += std::sin(6.2831853f * f * static_cast<float>(h) * t) * std::exp(-t * (2.0f + h)) / static_cast<float>(h);
            a[2 * i] = 0.4f * v;
            a[2 * i + 1] = 0.4f * v;
        }
        return a;
    }();
    return audio;
}

void run_rig(benchmark::State& state, const char* preset) {
    auto fx = tovu::daw::make_effect("Dozarizad", kRate);
    fx->command("load_preset", {}, preset);
    tovu::bench::time_in_blocks(state, *fx, guitar_material(), kSeconds);
}

void run_named(benchmark::State& state, const char* name) {
    auto fx = tovu::daw::make_effect(name, kRate);
    tovu::bench::time_in_blocks(state, *fx, guitar_material(), kSeconds);
}

void run_growl_grains(benchmark::State& state) {
    auto fx = tovu::daw::make_effect("Vizazed Aridizarud", kRate);
    fx->set_param("gmix", 0.6f);
    fx->set_param("comb", 0.5f);
    fx->set_param("sub", 0.5f);
    tovu::bench::time_in_blocks(state, *fx, guitar_material(), kSeconds);
}

BENCHMARK_CAPTURE(run_rig, BluesCrunch, "Blues Crunch")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_rig, HighGainMetal, "High Gain Metal")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_rig, WorshipAmbient, "Worship Ambient")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_named, Warp, "Tovu Warp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_named, Growl, "Vizazed Aridizarud")->Unit(benchmark::kMillisecond);
BENCHMARK(run_growl_grains)->Unit(benchmark::kMillisecond);

}  // namespace
