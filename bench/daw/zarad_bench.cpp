// The bass synth as real-time factors ("realtime" counter: seconds of
// 48 kHz stereo audio per second of processing), in the engine's 64-frame
// blocks. An instrument has eight voices, so 16 voices are two instruments
// with eight held notes each (eight-voice polyphony). The bank is read from
// the run folder's instruments folder (start the benchmark from
// build/release/dist); elsewhere every preset row plays the default sound.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "block_loop.h"
#include "daw/inst/zarad.h"
#include "platform/audio_thread.h"

namespace {

constexpr float kZrRate = 48000.0f;
constexpr std::size_t kZrSeconds = 10;

void zarad_held(benchmark::State& state, const char* preset, int instruments) {
    // As on the engine's render threads.
    tovu::platform::flush_denormals_on_current_thread();
    std::vector<float> block(2 * tovu::bench::kBlockFrames);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<tovu::daw::Zarad>> synths;
        for (int s = 0; s < instruments; ++s) {
            auto z = std::make_unique<tovu::daw::Zarad>(kZrRate);
            if (preset) z->load_preset(preset);
            z->set_param("poly", 1.0f);
            for (int k = 0; k < 8; ++k) z->note_on(static_cast<std::uint8_t>(33 + 5 * k + s), 0.8f);
            synths.push_back(std::move(z));
        }
        state.ResumeTiming();
        const std::size_t blocks = kZrSeconds * static_cast<std::size_t>(kZrRate) / tovu::bench::kBlockFrames;
        for (std::size_t b = 0; b < blocks; ++b) {
            std::memset(block.data(), 0, block.size() * sizeof(float));
            for (auto& z : synths) z->render(block);
            benchmark::DoNotOptimize(block.data());
        }
    }
    tovu::bench::count_realtime(state, kZrSeconds);
}

}  // namespace

BENCHMARK_CAPTURE(zarad_held, defaults_16_voices, nullptr, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(zarad_held, wobble_16_voices, "wobble", 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(zarad_held, reese_16_voices, "reese", 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(zarad_held, growl_16_voices, "growl", 2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(zarad_held, neuro_8_voices, "neuro", 1)->Unit(benchmark::kMillisecond)->Iterations(1);
