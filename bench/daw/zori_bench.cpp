// The Zori wavetable synth as real-time factors ("realtime" counter: seconds
// of 48 kHz stereo audio per second of processing), in the engine's 64-frame
// blocks: 16 voices held on the default sound and on factory presets, with
// the "voices" limit opened to 16.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "block_loop.h"
#include "daw/inst/nova.h"

namespace {

constexpr float kZbRate = 48000.0f;
constexpr std::size_t kZbSeconds = 10;

void zori_held(benchmark::State& state, const char* preset, int notes) {
    std::vector<float> block(2 * tovu::bench::kBlockFrames);
    for (auto _ : state) {
        state.PauseTiming();
        tovu::daw::TovuNova synth(kZbRate);
        if (preset) synth.load_preset(preset);
        synth.set_param("voices", 1.0f);
        synth.set_param("voice mode", 0.0f);
        for (int k = 0; k < notes; ++k) synth.note_on(static_cast<std::uint8_t>(40 + 2 * k), 0.8f);
        state.ResumeTiming();
        const std::size_t blocks = kZbSeconds * static_cast<std::size_t>(kZbRate) / tovu::bench::kBlockFrames;
        for (std::size_t b = 0; b < blocks; ++b) {
            std::memset(block.data(), 0, block.size() * sizeof(float));
            synth.render(block);
            benchmark::DoNotOptimize(block.data());
        }
    }
    tovu::bench::count_realtime(state, kZbSeconds);
}

}  // namespace

BENCHMARK_CAPTURE(zori_held, defaults_16_voices, nullptr, 16)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(zori_held, aurora_pad_16, "Aurora Pad", 16)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(zori_held, neon_supersaw_16, "Neon Supersaw", 16)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(zori_held, metal_mouth_16, "Metal Mouth", 16)->Unit(benchmark::kMillisecond)->Iterations(1);
