// The workstation's own instruments as real-time factors ("realtime"
// counter: seconds of 48 kHz stereo audio per second of processing), in the
// engine's 64-frame blocks, with 16 voices sounding.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "daw/inst/instrument_factory.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr std::size_t kBlockFrames = 64;
constexpr std::size_t kSeconds = 20;

// Sixteen hits every second over every piece (cymbals, hats, toms and
// kicks), so that at least 16 voices ring the whole time.
void rozuziro_16_voices(benchmark::State& state, bool bus_on) {
    constexpr std::uint8_t kKeys[16] = {36, 38, 42, 46, 49, 51, 45, 48,
                                        39, 57, 59, 53, 41, 50, 37, 56};
    std::vector<float> block(2 * kBlockFrames);
    const std::size_t hit_every = static_cast<std::size_t>(kRate) / kBlockFrames;
    for (auto _ : state) {
        state.PauseTiming();
        auto kit = tovu::daw::make_instrument("drums", kRate);
        if (bus_on) {
            for (const char* name : {"bus duck", "bus glue", "bus smash", "bus tape"})
                kit->set_param(name, 0.5f);
            kit->set_param("bus boom", 0.7f);
            kit->set_param("bus air", 0.6f);
        }
        state.ResumeTiming();
        const std::size_t blocks = kSeconds * static_cast<std::size_t>(kRate) / kBlockFrames;
        for (std::size_t b = 0; b < blocks; ++b) {
            if (b % hit_every == 0)
                for (std::uint8_t key : kKeys) kit->note_on(key, 0.9f);
            std::memset(block.data(), 0, block.size() * sizeof(float));
            kit->render(block);
            benchmark::DoNotOptimize(block.data());
        }
    }
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}

// The Cinema instrument has eight voices: all eight held on one preset.
void cinema_8_voices(benchmark::State& state, const char* preset) {
    std::vector<float> block(2 * kBlockFrames);
    for (auto _ : state) {
        state.PauseTiming();
        auto fx = tovu::daw::make_instrument("cinema", kRate);
        fx->load_preset(preset);
        fx->set_param("sync", 0.0f);
        fx->set_param("length", 1.0f);  // 32 beats: longer than the run
        for (int k = 0; k < 8; ++k) fx->note_on(static_cast<std::uint8_t>(36 + 5 * k), 0.8f);
        state.ResumeTiming();
        const std::size_t blocks = kSeconds * static_cast<std::size_t>(kRate) / kBlockFrames;
        for (std::size_t b = 0; b < blocks; ++b) {
            std::memset(block.data(), 0, block.size() * sizeof(float));
            fx->render(block);
            benchmark::DoNotOptimize(block.data());
        }
    }
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}

// The Voice sings at most eight notes: two instruments of eight singers each
// hold a sung vowel and a lyric with consonants, 16 singers in all.
void voice_16_singers(benchmark::State& state, const char* preset, float choir) {
    std::vector<float> block(2 * kBlockFrames);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<tovu::daw::Instrument> voices[2] = {
            tovu::daw::make_instrument("voice", kRate), tovu::daw::make_instrument("voice", kRate)};
        for (auto& v : voices) {
            v->load_preset(preset);
            v->set_param("voices", 1.0f);
            v->set_param("choir", choir);
            for (int k = 0; k < 8; ++k)
                v->note_on_lyric(static_cast<std::uint8_t>(48 + 3 * k), 0.8f, 0.0f, 0.0f, 0.0f,
                                 k % 2 ? "a" : "sa-ta-ma-ʃi", 0.0f);
        }
        state.ResumeTiming();
        const std::size_t blocks = kSeconds * static_cast<std::size_t>(kRate) / kBlockFrames;
        for (std::size_t b = 0; b < blocks; ++b) {
            std::memset(block.data(), 0, block.size() * sizeof(float));
            for (auto& v : voices) v->render(block);
            benchmark::DoNotOptimize(block.data());
        }
    }
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}

// Sixteen voices of an instrument that holds eight: two instances, each with
// all eight voices held, rendering into the same block.
void sixteen_voices(benchmark::State& state, const char* kind, const char* preset) {
    std::vector<float> block(2 * kBlockFrames);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<tovu::daw::Instrument> pair[2];
        for (auto& inst : pair) {
            inst = tovu::daw::make_instrument(kind, kRate);
            inst->load_preset(preset);
            if (std::string_view(kind) == "cinema") {
                inst->set_param("sync", 0.0f);
                inst->set_param("length", 1.0f);
            }
            inst->set_param("poly", 1.0f);
            for (int k = 0; k < 8; ++k) inst->note_on(static_cast<std::uint8_t>(48 + 3 * k), 0.8f);
        }
        state.ResumeTiming();
        const std::size_t blocks = kSeconds * static_cast<std::size_t>(kRate) / kBlockFrames;
        for (std::size_t b = 0; b < blocks; ++b) {
            std::memset(block.data(), 0, block.size() * sizeof(float));
            for (auto& inst : pair) inst->render(block);
            benchmark::DoNotOptimize(block.data());
        }
    }
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(voice_16_singers, Kai, "kai", 0.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(voice_16_singers, KaiChoir, "kai", 1.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cinema_8_voices, PitchRiser, "Pitch Riser")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cinema_8_voices, DeepBraam, "Deep Braam")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cinema_8_voices, GlassShimmer, "Glass Shimmer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cinema_8_voices, DataBurst, "Data Burst")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sixteen_voices, CinemaDeepBraam, "cinema", "Deep Braam")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sixteen_voices, CinemaGlassShimmer, "cinema", "Glass Shimmer")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sixteen_voices, ChipSidPwmPad, "chip", "SID PWM Pad")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sixteen_voices, ChipShimmerArp, "chip", "Shimmer Arp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sixteen_voices, ChipLoFiSquare, "chip", "Lo-Fi Square")->Unit(benchmark::kMillisecond);
// Plays the run folder's string sample when started from the run folder
// (build/release/dist); elsewhere the sample wave is silent.
BENCHMARK_CAPTURE(sixteen_voices, ChipSnesStrings, "chip", "SNES Strings")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rozuziro_16_voices, Default, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rozuziro_16_voices, BusStagesOn, true)->Unit(benchmark::kMillisecond);

}  // namespace
