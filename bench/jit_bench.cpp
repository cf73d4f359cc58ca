// Compile time of the JIT: lowering excluded, from MIR to finished native
// code, for a program of straight-line numeric code and branches, at each
// MIR optimisation level (the argument), and the optimiser's own time per
// level. Reported per 1,000 MIR statements of the lowered program.
#include <benchmark/benchmark.h>

#include <string>

#include "jit/engine.h"
#include "jit/unit_runtime.h"  // tests/jit: the runtime with nothing behind it
#include "jit/word.h"
#include "lang/parser.h"
#include "mir/lower.h"
#include "mir/optimizations/passes.h"

namespace {

using namespace tovu::jit;

// Ten functions, each a loop over arithmetic, comparisons and a call.
std::string generated_source() {
    std::string src;
    for (int f = 0; f < 10; ++f) {
        src += "fn f" + std::to_string(f) + "(x, s) {\n bind i = 0\n bind acc = 0\n";
        src += " while i < x {\n";
        for (int k = 0; k < 12; ++k) {
            src += "  bind acc = acc + i * " + std::to_string(k + 1) + " - x % 7\n";
            src += "  if acc > 1000 { bind acc = acc / 2 } else { bind acc = acc + 1 }\n";
        }
        src += "  print(s, acc)\n  bind i = i + 1\n }\n acc\n}\n";
    }
    src += "bind start = do {\n";
    for (int f = 0; f < 10; ++f) src += " print(f" + std::to_string(f) + "(3, \"v\"))\n";
    src += "}\n";
    return src;
}

// MIR statements of the program as lowered, before any pass.
std::size_t lowered_statements(const tovu::lang::Program& items) {
    std::size_t statements = 0;
    for (const auto& f : tovu::mir::lower_and_optimize(items, 0).functions) statements += f.statement_count();
    return statements;
}

// Seconds of CPU per 1,000 MIR statements.
void count_per_1000(benchmark::State& state, std::size_t statements) {
    state.counters["per_1000_statements"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(statements) / 1000.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Compiles the program once per iteration; false (the benchmark skipped)
// when the engine declines it.
bool compile_each_iteration(benchmark::State& state, const tovu::mir::MirProgram& program, const JitRuntime& rt,
                            const JitOptions& options) {
    for (auto _ : state) {
        auto result = jit_compile(program, rt, options);
        if (!std::holds_alternative<JitProgram>(result)) {
            state.SkipWithError("declined");
            return false;
        }
        benchmark::DoNotOptimize(result);
    }
    return true;
}

void BM_JitCompile(benchmark::State& state) {
    auto parsed = tovu::lang::tokenize_and_parse(generated_source());
    if (!parsed.ok()) {
        state.SkipWithError("parse failed");
        return;
    }
    const std::size_t statements = lowered_statements(parsed.items);
    const tovu::mir::MirProgram program =
        tovu::mir::lower_and_optimize(parsed.items, static_cast<std::uint8_t>(state.range(0)));
    std::size_t optimised = 0;
    for (const auto& f : program.functions) optimised += f.statement_count();
    const JitRuntime rt = unit_runtime();
    const JitOptions options{};
    if (!compile_each_iteration(state, program, rt, options)) return;
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["after_passes"] = static_cast<double>(optimised);
    count_per_1000(state, statements);
}
BENCHMARK(BM_JitCompile)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// One long entry: `rounds` pairs of an arithmetic rebinding and a branch
// that appends to a text (13 MIR statements per pair). The code generator's
// register allocation grows faster than linearly with a function's length;
// the argument: the rounds.
std::string long_entry_source(int rounds) {
    std::string src = "bind start = do {\n bind a = 1\n bind t = \"x\"\n";
    for (int i = 0; i < rounds; ++i) {
        src += " bind a = a * 3 % 1000 + " + std::to_string(i) + "\n";
        src += " if a > 500 { bind t = t + \"y\" } else { bind a = a - 1 }\n";
    }
    src += " print(a, len(t))\n}\n";
    return src;
}

void BM_JitCompileLongEntry(benchmark::State& state) {
    auto parsed = tovu::lang::tokenize_and_parse(long_entry_source(static_cast<int>(state.range(0))));
    if (!parsed.ok()) {
        state.SkipWithError("parse failed");
        return;
    }
    const std::size_t statements = lowered_statements(parsed.items);
    const tovu::mir::MirProgram program = tovu::mir::lower_and_optimize(parsed.items, 0);
    const JitRuntime rt = unit_runtime();
    const JitOptions options{};
    if (!compile_each_iteration(state, program, rt, options)) return;
    state.counters["statements"] = static_cast<double>(statements);
    count_per_1000(state, statements);
}
BENCHMARK(BM_JitCompileLongEntry)
    ->Args({25})
    ->Args({100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The inliner of known calls alone (it runs on every level of the JIT
// road), per 1,000 lowered statements: on the compile benchmark's program
// (argument 0: nothing to inline, so the cost of looking) and on one of
// closures called through helpers in loops (argument 1: every call
// copied).
std::string closure_source() {
    std::string src = "fn apply(f, x) { f(x) }\nfn make_adder(k) { |x| x + k }\n";
    src += "fn compose(f, g) { |x| f(g(x)) }\nbind start = do {\n";
    for (int f = 0; f < 10; ++f) {
        const std::string n = std::to_string(f);
        src += " bind a" + n + " = make_adder(" + n + ")\n bind c" + n + " = compose(a" + n + ", |x| x * 2)\n";
        src += " bind t" + n + " = 0\n bind i" + n + " = 0\n while i" + n + " < 10 {\n";
        src += "  bind t" + n + " = apply(a" + n + ", t" + n + ") + c" + n + "(i" + n + ")\n";
        src += "  bind i" + n + " = i" + n + " + 1\n }\n print(t" + n + ")\n";
    }
    src += "}\n";
    return src;
}

void BM_MirKnownCalls(benchmark::State& state) {
    auto parsed = tovu::lang::tokenize_and_parse(state.range(0) == 0 ? generated_source() : closure_source());
    if (!parsed.ok()) {
        state.SkipWithError("parse failed");
        return;
    }
    const tovu::mir::MirProgram lowered = tovu::mir::lower_program(parsed.items, false);
    std::size_t statements = 0, copies = 0;
    for (const auto& f : lowered.functions) statements += f.statement_count();
    for (auto _ : state) {
        std::vector<tovu::mir::MirFunction> functions = lowered.functions;
        copies = tovu::mir::mir_inline_known_calls(functions);
        benchmark::DoNotOptimize(functions);
    }
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["copies"] = static_cast<double>(copies);
    count_per_1000(state, statements);
}
BENCHMARK(BM_MirKnownCalls)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// Lowering plus the optimiser at each MIR level (level 0 is the lowering
// alone).
void BM_MirOptimize(benchmark::State& state) {
    auto parsed = tovu::lang::tokenize_and_parse(generated_source());
    if (!parsed.ok()) {
        state.SkipWithError("parse failed");
        return;
    }
    const std::size_t statements = lowered_statements(parsed.items);
    for (auto _ : state) {
        auto program = tovu::mir::lower_and_optimize(parsed.items, static_cast<std::uint8_t>(state.range(0)));
        benchmark::DoNotOptimize(program);
    }
    count_per_1000(state, statements);
}
BENCHMARK(BM_MirOptimize)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
