// Rodiv E alone, one factory preset per run, playing the engine benchmark's
// pattern (a note every quarter second held for 0.225 s, chords of two) in
// the engine's 64-frame blocks. "realtime" is seconds of audio per CPU
// second; "voices" the average number of sounding voices, so that the cost
// per voice can be read off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "daw/inst/synth_x.h"

namespace {

using namespace tovu::daw;

constexpr float kRate = 48000.0f;
constexpr std::size_t kSeconds = 10;

void BM_RodivEPreset(benchmark::State& state) {
    const std::size_t preset = static_cast<std::size_t>(state.range(0));
    const std::size_t total = kSeconds * static_cast<std::size_t>(kRate);
    const std::size_t step = static_cast<std::size_t>(kRate) / 4, held = step * 9 / 10;
    std::vector<float> block(128);
    double voice_frames = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        SynthX s(kRate);
        s.load_preset(s.preset_names()[preset]);
        state.ResumeTiming();
        for (std::size_t at = 0; at < total;) {
            const std::size_t k = at / step, in_step = at % step;
            const auto key = static_cast<std::uint8_t>(36 + (k * 7) % 48);
            if (in_step == 0) {
                s.note_on(key, 0.6f + 0.05f * static_cast<float>(k % 4));
                s.note_on(static_cast<std::uint8_t>(key + 4), 0.6f);
            } else if (in_step == held) {
                s.note_off(key);
                s.note_off(static_cast<std::uint8_t>(key + 4));
            }
            const std::size_t edge = in_step < held ? held : step;
            const std::size_t frames = std::min<std::size_t>(64, edge - in_step);
            std::fill(block.begin(), block.end(), 0.0f);
            s.render(std::span<float>(block.data(), 2 * frames));
            benchmark::DoNotOptimize(block.data());
            // A few loads a block: next to nothing beside the render.
            for (int v = 0; v < SynthX::kVoices; ++v)
                if (s.voice(v).amp_stage != EnvStage::Idle) voice_frames += static_cast<double>(frames);
            at += frames;
        }
    }
    const double audio = static_cast<double>(kSeconds) * static_cast<double>(state.iterations());
    state.counters["realtime"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
    state.counters["voices"] = voice_frames / (audio * kRate);
}
// 0 "Init Saw", 1 "Sub Bass", 2 "Additive Organ", 3 "FM Bell", 4 "Hybrid Pad".
BENCHMARK(BM_RodivEPreset)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
