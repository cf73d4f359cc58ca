// The master chain and the Rodiv E synthesizer as real-time factors ("realtime"
// counter: seconds of 48 kHz stereo audio per second of processing), in the
// engine's 64-frame blocks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "block_loop.h"
#include "daw/fx/effect_factory.h"
#include "daw/inst/instrument_factory.h"

namespace {

constexpr float kRate = 48000.0f;
using tovu::bench::kBlockFrames;

std::vector<float> loud_material(std::size_t seconds) {
    std::vector<float> a(2 * seconds * static_cast<std::size_t>(kRate));
    std::uint32_t s = 0x2468aceu;
    float lp = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        const float noise = static_cast<float>(s) / 4294967296.0f - 0.5f;
        lp += (noise - lp) * 0.08f;
        a[i] = 2.5f * lp + 0.3f * noise;  // hot enough to keep the limiter working
    }
    return a;
}

// "as_built": the chain as a new master slot has it (bands idle);
// otherwise every stage is working: four bands compressing both ways, width,
// mono bass, saturation, clip and push into the limiter.
void master_chain(benchmark::State& state, bool as_built) {
    constexpr std::size_t kSeconds = 20;
    static const std::vector<float> input = loud_material(kSeconds);
    auto fx = tovu::daw::make_effect("Tovu Master", kRate);
    if (!as_built) {
        for (const char* n : {"b1 ratio", "b2 ratio", "b3 ratio", "b4 ratio"}) fx->set_param(n, 0.4f);
        for (const char* n : {"b1 up", "b3 up", "b4 up"}) fx->set_param(n, 0.5f);
        fx->set_param("b4 width", 0.7f);
        fx->set_param("mono below", 0.3f);
        fx->set_param("sat", 0.3f);
        fx->set_param("clip", 0.3f);
        fx->set_param("push", 0.25f);
    }
    tovu::bench::time_in_blocks(state, *fx, input, kSeconds);
}

// 16 voices held for 10 seconds: a chord of the bank's busiest kind of sound
// (waveform pair, additive, FM, string and formant all on).
void rodiv_e_16_voices(benchmark::State& state, bool all_sources) {
    constexpr std::size_t kSeconds = 10;
    std::vector<float> block(2 * kBlockFrames);
    for (auto _ : state) {
        state.PauseTiming();
        auto synth = tovu::daw::make_instrument("synth", kRate);
        if (all_sources) {
            synth->set_param("add", 0.6f);
            synth->set_param("partials", 1.0f);
            synth->set_param("fm", 0.5f);
            synth->set_param("string", 0.5f);
            synth->set_param("formant", 0.4f);
            synth->set_param("breath", 0.1f);
            synth->set_param("lfo pitch", 0.1f);
        }
        synth->set_param("sustain", 1.0f);
        for (int k = 0; k < 16; ++k) synth->note_on(static_cast<std::uint8_t>(36 + 3 * k), 0.8f);
        state.ResumeTiming();
        for (std::size_t f = 0; f < kSeconds * static_cast<std::size_t>(kRate); f += kBlockFrames) {
            std::memset(block.data(), 0, block.size() * sizeof(float));
            synth->render(block);
            benchmark::DoNotOptimize(block.data());
        }
    }
    tovu::bench::count_realtime(state, kSeconds);
}

BENCHMARK_CAPTURE(master_chain, AsBuilt, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(master_chain, AllStages, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rodiv_e_16_voices, InitSaw, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rodiv_e_16_voices, AllSources, true)->Unit(benchmark::kMillisecond);

}  // namespace
