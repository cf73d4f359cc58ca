// The slicer as a real-time factor ("realtime" counter: seconds of 48 kHz
// stereo audio per second of processing) in the engine's 64-frame blocks:
// 16 looping slices held, unfiltered and through the voice filter.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "daw/slicer/tovu_slicer.h"
#include "daw/util/sample_reductions.h"

namespace {

using namespace tovu::daw;

constexpr float kRate = 48000.0f;
constexpr std::size_t kBlockFrames = 64;
constexpr std::size_t kSeconds = 10;

// A 4-second 44.1 kHz file cut into 16 equal slices, each looping, no chokes.
void load_loop(TovuSlicer& s) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tovu_slicer_bench_" + std::to_string(::getpid()) + ".wav")).string();
    std::vector<float> tone(2 * 4 * 44100);
    for (std::size_t i = 0; i < tone.size() / 2; ++i)
        tone[2 * i] = tone[2 * i + 1] = 0.4f * static_cast<float>(std::sin(2 * M_PI * 110 * double(i) / 44100));
    write_stereo_wav16(path, tone, 44100);
    s.set_param("mode", 0.75f);
    s.load_audio(path, false);
    std::filesystem::remove(path);
    for (SlicerSlice& slice : s.slices_mut()) {
        slice.loop = true;
        slice.choke = 0;
    }
}

void BM_Slicer16LoopingSlices(benchmark::State& state) {
    TovuSlicer s(kRate);
    load_loop(s);
    if (state.range(0)) s.set_param("cutoff", 0.6f);
    std::vector<float> block(2 * kBlockFrames);
    for (auto _ : state) {
        state.PauseTiming();
        s.all_notes_off();
        for (int k = 0; k < 16; ++k) s.note_on(static_cast<std::uint8_t>(48 + k), 0.8f);
        state.ResumeTiming();
        for (std::size_t b = 0; b < kSeconds * static_cast<std::size_t>(kRate) / kBlockFrames; ++b) {
            std::memset(block.data(), 0, block.size() * sizeof(float));
            s.render(block);
            benchmark::DoNotOptimize(block.data());
        }
    }
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(kSeconds) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Slicer16LoopingSlices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
