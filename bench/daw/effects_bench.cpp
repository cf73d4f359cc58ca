// 60 seconds of stereo 48 kHz audio through one effect, in the engine's
// 64-frame blocks. The "realtime" counter is seconds of audio per second of
// processing: the real-time factor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "block_loop.h"
#include "daw/fx/effect_factory.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr std::size_t kSeconds = 60;

// Interleaved stereo, 2 * 60 * 48,000 = 5,760,000 samples, generated once and then shared
// unchanged, so all effects process the same signal.
const std::vector<float>& program_material() {
    static const std::vector<float> audio = [] {
        std::vector<float> a(2 * kSeconds * static_cast<std::size_t>(kRate));
        // The xorshift state must not be zero, or every later value would be zero too.
        std::uint32_t s = 0x1234567u;
        float lp = 0.0f;
        for (std::size_t i = 0; i < a.size(); ++i) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            // Scales the 32-bit state to noise between about -0.5 and 0.5.
            const float noise = static_cast<float>(s) / 4294967296.0f - 0.5f;
            // A one-pole low-pass over the interleaved sequence, so left and right samples pass
            // through the same filter state. It keeps running during the gaps.
            lp += (noise - lp) * 0.05f;
            // Bursts with gaps, so dynamics and tails have work to do.
            const bool on = (i / 48000) % 3 != 2;
            // The index counts samples, two per frame, so 48,000 of them last half a second: the
            // pattern is one second of sound, then half a second of silence.
            a[i] = on ? 0.8f * lp + 0.1f * noise : 0.0f;
        }
        return a;
    }();
    return audio;
}

void run_effect(benchmark::State& state, const char* name, bool shaped) {
    const auto& input = program_material();
    // Each run makes its own effect, so settings and tails from another benchmark do not carry
    // over. Within a run the same effect serves all iterations. The name must be one the factory
    // knows, because the result is dereferenced.
    auto fx = tovu::daw::make_effect(name, kRate);
    if (shaped) {
        // A working equaliser: low cut, two bells, a high shelf.
        fx->set_param("b1 type", 0.8f);
        fx->set_param("b3 gain", 0.35f);
        fx->set_param("b4 gain", 0.6f);
        fx->set_param("b6 gain", 0.6f);
    }
    // The input divides into exactly 45,000 blocks of 128 samples, so the last block is full.
    tovu::bench::time_in_blocks(state, *fx, input, kSeconds);
}

BENCHMARK_CAPTURE(run_effect, Delay, "Delay", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, Reverb, "Reverb", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, Compressor, "Compressor", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, EQ, "EQ", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, Drive, "Drive", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, Chorus, "Chorus", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, ShimmerVerb, "Shimmer Verb", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, ParamEq, "Param EQ", true)->Unit(benchmark::kMillisecond);

void run_keyed(benchmark::State& state, const char* name) {
    // A chord for the effects that follow keys, then the usual material.
    const auto& input = program_material();
    auto fx = tovu::daw::make_effect(name, kRate);
    // As MIDI notes these are A2, E3, A3, C4 and E4, an A minor chord.
    const std::uint8_t chord[] = {45, 52, 57, 60, 64};
    fx->set_link(chord, 0.0, 1e9);
    fx->set_param("keytrack", 0.3f);
    // Links the chord again once keytrack has its new value, so the last link before audio is made
    // with the final setting.
    fx->set_link(chord, 0.0, 1e9);
    tovu::bench::time_in_blocks(state, *fx, input, kSeconds);
}

BENCHMARK_CAPTURE(run_effect, HyperChorus, "Hyper Chorus", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, Flanger, "Flanger", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, Phaser, "Phaser", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_keyed, Comb, "Comb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, FreqShifter, "Freq Shifter", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, GranularCloud, "Granular Cloud", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, Stutter, "Stutter", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, TapeStop, "Tape Stop", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, VolumeShaper, "Volume Shaper", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, Articulator, "Articulator", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_effect, Digitize, "Digitize", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_keyed, ColourBass, "Colour Bass")->Unit(benchmark::kMillisecond);

// The Ducker with a kick on every beat at 120 BPM, its points given per block.
void run_ducker(benchmark::State& state) {
    const auto& input = program_material();
    auto fx = tovu::daw::make_effect("Ducker", kRate);
    std::vector<float> work(input.size());
    const std::size_t block = tovu::bench::kBlockFrames;
    for (auto _ : state) {
        state.PauseTiming();
        // Effects work in place, so the input is restored for each pass with the clock stopped.
        std::copy(input.begin(), input.end(), work.begin());
        state.ResumeTiming();
        for (std::size_t i = 0; i < work.size(); i += 2 * block) {
            const std::size_t frame = i / 2;
            // Position within the beat: 0.5 s at 48 kHz is 24,000 frames.
            const std::size_t into = frame % 24000;
            // A beat is exactly 375 blocks, so kicks fall on block starts, where into is 0, giving
            // 120 kicks per pass. The other test covers a beat falling inside a block, at offset
            // 24000 - into.
            if (into + block > 24000 || into == 0) {
                const tovu::daw::TriggerPoint p{static_cast<std::uint32_t>(into == 0 ? 0 : 24000 - into), 0.9f};
                fx->set_points(std::span<const tovu::daw::TriggerPoint>(&p, 1));
            } else {
                // Blocks without a kick pass an empty list, so each process call follows a
                // set_points call for its own block.
                fx->set_points({});
            }
            fx->process(std::span<float>(work).subspan(i, 2 * block));
        }
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    tovu::bench::count_realtime(state, kSeconds);
}
// The explicit name groups this with the captured cases, so a filter on run_effect selects it too.
BENCHMARK(run_ducker)->Name("run_effect/Ducker")->Unit(benchmark::kMillisecond);

}  // namespace
