/*
 * Times the type checker alone: source text is generated and parsed once, then the same parsed
 * items are checked on each iteration. Runs with 10, 100 and 1000 functions show how the cost
 * grows with program size. A parse failure skips the benchmark.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "lang/parser.h"
#include "lang/typeck.h"

namespace {

// A program of many small functions and bindings that use each other.
std::string generated_program(int functions) {
    std::string src;
    for (int i = 0; i < functions; ++i) {
        const std::string n = std::to_string(i);
        src += "fn f" + n + "(a, b) {\n";
        src += "  bind xs = [a, b, a + b]\n";
        src += "  for x in xs { print(x) }\n";
        // The lambda uses xs from the enclosing function, so the checker has to resolve a captured
        // name.
        src += "  bind g = |y| if y > 0 { y * 2 } else { len(xs) }\n";
        src += "  g(a) + xs[0]\n";
        src += "}\n";
        src += "bind v" + n + " = f" + n + "(1, 2)\n";
    }
    return src;
}

void BM_TypeCheckProgram(benchmark::State& state) {
    const auto parsed = tovu::lang::tokenize_and_parse(generated_program(static_cast<int>(state.range(0))));
    if (!parsed.ok()) {
        state.SkipWithError("generated program does not parse");
        return;
    }
    for (auto _ : state) {
        auto report = tovu::lang::type_check(parsed.items);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_TypeCheckProgram)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
