// The scripted instrument, the plucked strings and the vocal effects as
// real-time factors ("realtime" counter: seconds of 48 kHz stereo audio per
// second of processing) in the engine's 64-frame blocks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "block_loop.h"
#include "daw/fx/effect_factory.h"
#include "daw/inst/instrument_factory.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr std::size_t kSeconds = 10;

void render_held(benchmark::State& state, tovu::daw::Instrument& inst, std::size_t seconds) {
    std::vector<float> block(2 * tovu::bench::kBlockFrames);
    const std::size_t blocks = seconds * static_cast<std::size_t>(kRate) / tovu::bench::kBlockFrames;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::memset(block.data(), 0, block.size() * sizeof(float));
        inst.render(block);
        benchmark::DoNotOptimize(block.data());
    }
}

// Eight held voices (all the Script Synth has) of a subtractive patch: two
// oscillators, a band-pass, an envelope and a delay per voice.
void BM_ScriptSynth8Voices(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto s = tovu::daw::make_instrument("script", kRate);
        s->command("load_source", {},
                   "param cut 0.5 200 4000\n"
                   "x = saw(freq) * 0.5 + sqr(freq * 1.005) * 0.3\n"
                   "y = bp(x, cut + 800 * lfo(0.3), 2)\n"
                   "e = adsr(gate, 0.01, 0.3, 0.6, 0.4) * vel\n"
                   "out = y * e + delay(y * e, 0.25) * 0.3\n");
        for (int k = 0; k < 8; ++k) s->note_on(static_cast<std::uint8_t>(48 + 3 * k), 0.8f);
        state.ResumeTiming();
        render_held(state, *s, kSeconds);
    }
    tovu::bench::count_realtime(state, kSeconds);
}
BENCHMARK(BM_ScriptSynth8Voices)->Unit(benchmark::kMillisecond);

// Sixteen strings: a chord of sixteen notes struck again every second, on
// the default "Nylon Guitar" and on "Sitar" (buzz, sympathetic strings).
void pluck_16(benchmark::State& state, const char* preset) {
    std::vector<float> block(2 * tovu::bench::kBlockFrames);
    const std::size_t every = static_cast<std::size_t>(kRate) / tovu::bench::kBlockFrames;
    for (auto _ : state) {
        state.PauseTiming();
        auto p = tovu::daw::make_instrument("pluck", kRate);
        p->load_preset(preset);
        p->set_param("release", 0.0f);  // no release damping: the strings ring on
        state.ResumeTiming();
        const std::size_t blocks = kSeconds * static_cast<std::size_t>(kRate) / tovu::bench::kBlockFrames;
        for (std::size_t b = 0; b < blocks; ++b) {
            if (b % every == 0)
                for (int k = 0; k < 16; ++k) p->note_on(static_cast<std::uint8_t>(40 + 2 * k), 0.8f);
            std::memset(block.data(), 0, block.size() * sizeof(float));
            p->render(block);
            benchmark::DoNotOptimize(block.data());
        }
    }
    tovu::bench::count_realtime(state, kSeconds);
}
BENCHMARK_CAPTURE(pluck_16, nylon, "Nylon Guitar")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pluck_16, sitar, "Sitar")->Unit(benchmark::kMillisecond);

std::vector<float> saw_pad(std::size_t seconds) {
    std::vector<float> in(2 * seconds * static_cast<std::size_t>(kRate));
    for (std::size_t i = 0; i < in.size() / 2; ++i) {
        float v = 0.0f;
        for (float f : {110.0f, 138.6f, 164.8f}) v += 0.2f * (2.0f * std::fmod(f * i / kRate, 1.0f) - 1.0f);
        in[2 * i] = in[2 * i + 1] = v;
    }
    return in;
}

void effect_on_pad(benchmark::State& state, const char* name) {
    auto fx = tovu::daw::make_effect(name, kRate);
    tovu::bench::time_in_blocks(state, *fx, saw_pad(kSeconds), kSeconds);
}
BENCHMARK_CAPTURE(effect_on_pad, vocoder, "Vocoder")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effect_on_pad, vox_filter, "Vox Filter")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effect_on_pad, vox_reverb, "Vox Reverb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(effect_on_pad, vocal_halo, "Vocal Halo")->Unit(benchmark::kMillisecond);

// The vocoder with 32 bands, the most it lays out.
void BM_Vocoder32Bands(benchmark::State& state) {
    auto fx = tovu::daw::make_effect("Vocoder", kRate);
    fx->set_param("bands", 1.0f);
    tovu::bench::time_in_blocks(state, *fx, saw_pad(kSeconds), kSeconds);
}
BENCHMARK(BM_Vocoder32Bands)->Unit(benchmark::kMillisecond);

}  // namespace
