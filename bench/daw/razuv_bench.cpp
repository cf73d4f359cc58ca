// The wavetable synth as real-time factors ("realtime" counter: seconds of
// 48 kHz stereo audio per second of processing), in the engine's 64-frame
// blocks: eight held notes of a factory preset, and the default sound with
// 16 voices held. The bank is read from the run folder's instruments folder
// (start the benchmark from build/release/dist); elsewhere every preset row
// plays the default sound.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "block_loop.h"
#include "daw/inst/razuv.h"

namespace {

constexpr float kRzRate = 48000.0f;
constexpr std::size_t kRzSeconds = 10;

void razuv_held(benchmark::State& state, const char* preset, int notes) {
    std::vector<float> block(2 * tovu::bench::kBlockFrames);
    for (auto _ : state) {
        state.PauseTiming();
        tovu::daw::TovuRazuv synth(kRzRate);
        if (preset) synth.load_preset(preset);
        for (int k = 0; k < notes; ++k) synth.note_on(static_cast<std::uint8_t>(40 + 3 * k), 0.8f);
        state.ResumeTiming();
        const std::size_t blocks = kRzSeconds * static_cast<std::size_t>(kRzRate) / tovu::bench::kBlockFrames;
        for (std::size_t b = 0; b < blocks; ++b) {
            std::memset(block.data(), 0, block.size() * sizeof(float));
            synth.render(block);
            benchmark::DoNotOptimize(block.data());
        }
    }
    tovu::bench::count_realtime(state, kRzSeconds);
}

// The pop song's Sub Bass as the song builder sets it: a note every
// eighth at 112 beats a minute, each held for most of it, so that about
// four voices sound at once through their releases. `lanes` false: the
// plain loops (oscillator A's copies one at a time, each frame driven
// alone).
void razuv_song_sub_bass(benchmark::State& state, bool lanes) {
    const std::pair<const char*, float> patch[] = {
        {"a wave", 0.3f}, {"a uni", 0.34f}, {"a det", 0.1f}, {"a sprd", 0.6f}, {"b uni", 0.17f},
        {"b lvl", 0.0f},  {"sub", 0.2f},    {"ftype", 0.25f}, {"cut", 0.7f},   {"res", 0.2f},
        {"drive", 0.1f},  {"fenv", 0.62f},  {"amp s", 0.8f},  {"amp r", 0.3f}, {"flt s", 0.3f},
        {"flt r", 0.3f},  {"rv mix", 0.0f}, {"drift", 0.0f},  {"out", 0.7f}};
    const std::size_t eighth = static_cast<std::size_t>(kRzRate * 60.0f / 112.0f / 2.0f);
    std::vector<float> block(2 * tovu::bench::kBlockFrames);
    for (auto _ : state) {
        state.PauseTiming();
        tovu::daw::TovuRazuv synth(kRzRate);
        synth.set_lanes(lanes);
        for (const auto& [name, value] : patch) synth.set_param(name, value);
        state.ResumeTiming();
        const std::size_t blocks = kRzSeconds * static_cast<std::size_t>(kRzRate) / tovu::bench::kBlockFrames;
        std::uint8_t key = 0;
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::size_t at = b * tovu::bench::kBlockFrames;
            if (at % eighth < tovu::bench::kBlockFrames) {
                if (key) synth.note_off(key);
                key = static_cast<std::uint8_t>(28 + (at / eighth * 5) % 12);
                synth.note_on(key, 0.8f);
            }
            std::memset(block.data(), 0, block.size() * sizeof(float));
            synth.render(block);
            benchmark::DoNotOptimize(block.data());
        }
    }
    tovu::bench::count_realtime(state, kRzSeconds);
}

}  // namespace

BENCHMARK_CAPTURE(razuv_held, defaults_16_voices, nullptr, 16)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(razuv_held, supersaw_lead_8, "Supersaw Lead", 8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(razuv_held, uplift_pad_8, "Uplift Pad", 8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(razuv_held, rolling_bass_8, "Rolling Bass", 8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(razuv_song_sub_bass, lanes, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(razuv_song_sub_bass, one_at_a_time, false)->Unit(benchmark::kMillisecond)->Iterations(1);
