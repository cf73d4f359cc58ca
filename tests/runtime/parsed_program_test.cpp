// Whole programs through the real front end.
#include <gtest/gtest.h>

#include "lang/parser.h"
#include "runtime/display.h"
#include "runtime/eval.h"
#include "runtime/interpreter.h"
#include "runtime/profiler.h"
#include "runtime/runner.h"
#include "runtime/scope.h"

using namespace tovu::runtime;

namespace {

// Runs the program and evaluates `probe` in a scope of its globals.
std::string run_source(const std::string& src, const std::string& probe) {
    auto parsed = tovu::lang::tokenize_and_parse(src);
    if (!parsed.ok()) return "parse: " + *parsed.error;
    Interpreter in;
    if (auto err = run_program(in, parsed.items)) return "error: " + *err;
    auto pe = tovu::lang::tokenize_and_parse("bind probe = " + probe);
    if (!pe.ok()) return "probe parse: " + *pe.error;
    Scope scope;
    auto r = eval_expr(in, std::get<tovu::lang::BindItem>(pe.items[0].node).value, scope);
    if (!r) return "error: " + r.flow().message;
    return value_to_string(r.value());
}

TEST(ParsedPrograms, Table) {
    struct Case {
        const char* src;
        const char* probe;
        const char* expect;
    };
    const Case cases[] = {
        {"fn fib(n) { if n < 2 { return n }\n return fib(n - 1) + fib(n - 2) }\nbind start = do { 1 }", "fib(20)", "6765"},
        {"bind start = do { 1 }\nbind k = 3\nbind f = |x| x * k", "f(5)", "15"},
        {"fn sum(xs) { bind t = 0\n for x in xs { bind t = 100 }\n bind i = 0\n while i < 3 { bind t = t + i\n bind i = i + 1 }\n t }\n"
         "bind start = do { 0 }",
         "sum([1])", "3"},
        {"choose Shape { Circle(1), Dot }\nfn area(s) { match s { Circle(r) => r * r, _ => 0 } }\nbind start = do { 0 }",
         "area(Dot)", "0"},
        {"bind start = do { 0 }", "[1, \"a\", true, ()]", "[1, a, true, ()]"},
    };
    for (const auto& c : cases) EXPECT_EQ(run_source(c.src, c.probe), c.expect) << c.src;
}

// With the profiler on, a call of a user function by name is a wrapped call
// like a built-in's: it shows up in the statistics under its own name,
// whichever road the evaluator takes for it (a loop body, a nested call, a
// user function that shadows a built-in).
TEST(ParsedPrograms, ProfilerCountsUserFunctionCalls) {
    ProfileState on;
    on.enabled = true;
    ProfilerHooks quiet;
    quiet.write_err = [](std::string_view) {};
    quiet.wall_seconds = [] { return 0.0; };
    reset_thread_profiler(on, quiet);
    auto parsed = tovu::lang::tokenize_and_parse(
        "fn twice(x) { x * 2 }\nfn sq(x) { twice(x) + 0 }\nfn abs(x) { \"mine\" }\n"
        "bind start = do {\n bind i = 0\n while i < 3 { bind y = sq(i)\n bind i = i + 1 }\n abs(1)\n sqrt(4)\n}");
    ASSERT_TRUE(parsed.ok());
    Interpreter in;
    EXPECT_EQ(run_program(in, parsed.items), std::nullopt);
    ProfileState seen = profile_settings();
    reset_thread_profiler(ProfileState{}, default_profiler_hooks());
    for (const auto& [name, count] : std::vector<std::pair<std::string, std::uint64_t>>{
             {"sq", 3}, {"twice", 3}, {"abs", 1}, {"sqrt", 1}}) {
        auto it = seen.stats.find(name);
        ASSERT_NE(it, seen.stats.end()) << name;
        EXPECT_EQ(it->second.count, count) << name;
    }
}

}  // namespace
