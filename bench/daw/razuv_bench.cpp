// The wavetable synth as real-time factors ("realtime" counter: seconds of
// 48 kHz stereo audio per second of processing), in the engine's 64-frame
// blocks: eight held notes of a factory preset, and the default sound with
// 16 voices held. The bank is read from the run folder's instruments folder
// (start the benchmark from build/release/dist); elsewhere every preset row
// plays the default sound.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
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

}  // namespace

BENCHMARK_CAPTURE(razuv_held, defaults_16_voices, nullptr, 16)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(razuv_held, supersaw_lead_8, "Supersaw Lead", 8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(razuv_held, uplift_pad_8, "Uplift Pad", 8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(razuv_held, rolling_bass_8, "Rolling Bass", 8)->Unit(benchmark::kMillisecond)->Iterations(1);
