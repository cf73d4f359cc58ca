// The timed loop the sound benchmarks share: a fresh copy of the input each
// iteration, run through the effect in the engine's 64-frame blocks, and the
// "realtime" counter (seconds of audio per second of processing).
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

#include "daw/fx/effect.h"

namespace tovu::bench {

constexpr std::size_t kBlockFrames = 64;

inline void count_realtime(benchmark::State& state, std::size_t seconds_per_iteration) {
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(seconds_per_iteration) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}

inline void time_in_blocks(benchmark::State& state, daw::Effect& fx, const std::vector<float>& input,
                           std::size_t seconds) {
    std::vector<float> work(input.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), input.data(), input.size() * sizeof(float));
        state.ResumeTiming();
        for (std::size_t i = 0; i < work.size(); i += 2 * kBlockFrames)
            fx.process(std::span<float>(work).subspan(i, 2 * kBlockFrames));
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    count_realtime(state, seconds);
}

}  // namespace tovu::bench
