/*
 * Times is_builtin_name over nine names of mixed form, including namespaced, non-ASCII and
 * undefined ones, counting each name as an item so that the rate is in lookups per second.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lang/builtin_names.h"

namespace {

void BM_IsBuiltinName(benchmark::State& state) {
    const std::vector<std::string> names = {
        "print", "arctan2", "daw_track_add", "x", "undefined_name", "Vec::with_capacity",
        "\xe0\xb8\xaa\xe0\xb8\x96\xe0\xb8\xb2\xe0\xb8\x99\xe0\xb8\xb0", "music_note_off", "pop",
    };
    for (auto _ : state) {
        for (const auto& n : names) benchmark::DoNotOptimize(tovu::lang::is_builtin_name(n));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(names.size()));
}
BENCHMARK(BM_IsBuiltinName);

}  // namespace
