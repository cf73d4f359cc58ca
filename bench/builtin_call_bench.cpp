// Cost of resolving and running a core built-in by name.
#include <benchmark/benchmark.h>

#include <vector>

#include "runtime/builtin_table.h"
#include "runtime/call_wrapper.h"
#include "runtime/interpreter.h"
#include "runtime/value.h"

using namespace tovu::runtime;

static void BM_FindCoreBuiltin(benchmark::State& state) {
    // The last entry exercises a failed lookup, and two names are not ASCII. The loop takes one
    // name per iteration, so the result averages all five.
    const std::string_view names[] = {"print", "str_strip_prefix", "印", "اسٹرنگ_لمبائی", "no_such_name"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(find_core_builtin(names[i++ % 5]));
    }
}
BENCHMARK(BM_FindCoreBuiltin);

static void BM_CallLenByName(benchmark::State& state) {
    auto in = interp_new();
    for (auto _ : state) {
        // The arguments are rebuilt for each call, so the time includes making the vector and its
        // string value.
        std::vector<Value> args = {Value::str("hello")};
        BuiltinResult r = call_builtin_profiled(*in, "len", args);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CallLenByName);
