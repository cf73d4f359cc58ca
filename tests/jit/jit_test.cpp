#include <gtest/gtest.h>

#include <pthread.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "jit/checks.h"
#include "jit/engine.h"
#include "jit/frames.h"
#include "jit/numtypes.h"
#include "jit/word.h"
#include "lang/parser.h"
#include "mir/lower.h"
#include "unit_runtime.h"

namespace {

using namespace tovu::jit;
using tovu::mir::MirProgram;

MirProgram lower_src(const std::string& src) {
    auto parsed = tovu::lang::tokenize_and_parse(src);
    EXPECT_TRUE(parsed.ok()) << parsed.error.value_or("");
    return tovu::mir::lower_and_optimize(parsed.items, 0);
}

std::set<std::string> all_names(const MirProgram& p) {
    std::set<std::string> s;
    for (const auto& f : p.functions) s.insert(f.name);
    return s;
}

TEST(JitOptions, StatementLimitText) {
    struct Case {
        std::optional<std::string> text;
        std::uint64_t limit;
    };
    const Case cases[] = {
        {std::nullopt, 6000}, {"abc", 6000}, {"", 6000}, {"+", 6000}, {"-", 6000}, {"-5", 6000},
        {"99999999999999999999", 6000}, {" 5", 6000}, {"5 ", 6000}, {"+20", 20}, {"0", 0},
        {"18446744073709551615", 18446744073709551615ull},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_statement_limit(c.text), c.limit) << c.text.value_or("(unset)");
}

TEST(JitOptions, FreeAndTraceSwitches) {
    EXPECT_FALSE(parse_release(std::string("0")));
    for (const char* on : {"00", "false", " 0", "", "1"}) EXPECT_TRUE(parse_release(std::string(on))) << on;
    EXPECT_TRUE(parse_release(std::nullopt));
    EXPECT_FALSE(parse_trace(std::string("0")));
    EXPECT_FALSE(parse_trace(std::nullopt));
    EXPECT_TRUE(parse_trace(std::string("")));
    EXPECT_TRUE(parse_trace(std::string("1")));
}

TEST(JitWord, NumbersThatCollideWithTheTagSpaceNeedABox) {
    struct Case {
        double value;
        bool fits;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, true}, {-0.0, true}, {1.5, true}, {-inf, true}, {std::bit_cast<double>(0xFFF8000000000000ull), true},
        {std::ldexp(1.0, 1008), true}, {inf, false}, {std::bit_cast<double>(0x7FF8000000000000ull), false},
        {std::ldexp(1.0, 1009), false}, {std::ldexp(1.0, 1023), false},
    };
    for (const auto& c : cases) EXPECT_EQ(number_fits_word(c.value), c.fits) << c.value;
    EXPECT_FALSE(is_record_word(kUnitWord));
    EXPECT_FALSE(is_record_word(kTrueWord));
    EXPECT_FALSE(is_record_word(tagged_word(WordTag::Text, 0)));
    EXPECT_TRUE(is_record_word(tagged_word(WordTag::List, 0x1000)));
    EXPECT_EQ(bool_word(true), 0x7F02000000000000ull);
    EXPECT_EQ(bool_word(false), 0x7F01000000000000ull);
}

TEST(JitNumericTypes, ParametersAndResults) {
    MirProgram p = lower_src(
        "fn fib(n) { if n < 2 { return n }\n return fib(n - 1) + fib(n - 2) }\n"
        "fn both(a, b) { a + b }\n"
        "bind start = do { print(fib(10), both(1, \"x\"), both(2, 3)) }");
    NumericTypes t = infer_numeric_types(p, all_names(p));
    EXPECT_TRUE(t.is_number("fib", 1));
    EXPECT_TRUE(t.is_number("fib", 0)) << "a recursive numeric result stays a number";
    EXPECT_TRUE(t.is_number("both", 1));
    EXPECT_FALSE(t.is_number("both", 2)) << "one call passes a text";
    EXPECT_FALSE(t.is_number("both", 0));

    // A result that may stay unit is no number.
    NumericTypes u = infer_numeric_types(p, all_names(p), {"fib"});
    EXPECT_FALSE(u.is_number("fib", 0));

    // A function used as a value has no number parameters.
    MirProgram q = lower_src("fn f(x) { x }\nbind start = do { print(f(1), list_map([1], f)) }");
    EXPECT_FALSE(infer_numeric_types(q, all_names(q)).is_number("f", 1));
}

TEST(JitNumericTypes, ComparisonsAreBooleans) {
    MirProgram p = lower_src("fn f(a) { bind c = a < 3\n bind d = c\n d }");
    NumericTypes t = infer_numeric_types(p, all_names(p));
    const auto& fn = p.functions[0];
    int bools = 0;
    for (tovu::mir::LocalId l = 0; l < fn.local_count(); ++l) bools += t.is_bool("f", l);
    EXPECT_GE(bools, 3);  // the comparison, c, d (and the result)
}

TEST(JitChecks, WhatIsDeclined) {
    struct Case {
        const char* src;
        bool declined;
    };
    const Case cases[] = {
        {"fn f(x) { x + 1 }\nbind start = do { print(f(1)) }", false},
        {"bind start = do { bind g = |x| x\n print(g(1)) }", true},
        {"bind start = do { print(1)\n return 2 }", true},
        {"fn f(a, b) { a }\nbind start = do { print(f(1)) }", true},
        {"fn f(c) { if c { bind y = 1 }\n y }\nbind start = do { print(f(true)) }", true},
        {"fn f(c) { bind y = 0\n if c { bind y = 1 }\n y }\nbind start = do { print(f(true)) }", false},
    };
    for (const auto& c : cases) {
        MirProgram p = lower_src(c.src);
        EXPECT_EQ(check_program(p, all_names(p)).decline.has_value(), c.declined) << c.src;
    }
}

// ---- running compiled code against a stand-in runtime ----

// Deep native recursion needs more than the default stack.
template <class F>
void on_big_stack(F fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::size_t{512} << 20);
    pthread_t t;
    auto thunk = [](void* arg) -> void* {
        (*static_cast<F*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, &attr, thunk, &fn), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

int g_binop_calls = 0;
JitWord raise_binop(JitWord, JitWord, std::uint64_t) {
    ++g_binop_calls;
    jit_raise();
}
double unbox_zero(JitWord w) { return is_number_word(w) ? std::bit_cast<double>(w) : 0.0; }
bool g_too_deep = false;
void too_deep() {
    g_too_deep = true;
    jit_raise();
}

// Arithmetic raises, depth is watched, numbers unbox; the rest answers unit.
JitRuntime stand_in() {
    JitRuntime rt = unit_runtime();
    rt.binop = raise_binop;
    rt.unbox_number = unbox_zero;
    rt.depth_exceeded = too_deep;
    return rt;
}

JitProgram compile_or_fail(const MirProgram& p) {
    auto r = jit_compile(p, stand_in(), JitOptions{});
    if (auto* why = std::get_if<std::string>(&r)) {
        ADD_FAILURE() << "declined: " << *why;
        return {};
    }
    return std::move(std::get<JitProgram>(r));
}

TEST(JitEngine, NumericCodeRunsNatively) {
    MirProgram p = lower_src(
        "fn fib(n) { if n < 2 { return n }\n return fib(n - 1) + fib(n - 2) }\n"
        "fn rem(a) { a % 3 }\n"
        "bind start = do { print(fib(10), rem(0 - 7)) }");
    JitProgram prog = compile_or_fail(p);
    ASSERT_TRUE(prog.code);
    // Proved numbers travel as doubles between compiled functions.
    auto fib = reinterpret_cast<double (*)(double)>(prog.code->address("fib"));
    ASSERT_NE(fib, nullptr);
    EXPECT_EQ(fib(20.0), 6765.0);
    auto rem = reinterpret_cast<double (*)(double)>(prog.code->address("rem"));
    EXPECT_EQ(rem(-7.0), -1.0);
    EXPECT_EQ(jit_run_main(prog), EntryOutcome::Finished);
}

TEST(JitEngine, AFailingHelperLeavesTheCompiledCode) {
    MirProgram p = lower_src("fn f(x) { x - \"a\" }\nbind start = do { print(f(1)) }");
    JitProgram prog = compile_or_fail(p);
    g_binop_calls = 0;
    EXPECT_EQ(jit_run_main(prog), EntryOutcome::Raised);
    EXPECT_EQ(g_binop_calls, 1);
    // The failing call is still on the trace.
    auto names = active_call_names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "f");
}

TEST(JitEngine, RunawayRecursionStopsAtTheDepthLimit) {
    MirProgram p = lower_src("fn down(n) { down(n + 1) }\nbind start = do { down(0) }");
    JitProgram prog = compile_or_fail(p);
    g_too_deep = false;
    EntryOutcome outcome = EntryOutcome::Missing;
    on_big_stack([&] { outcome = jit_run_main(prog); });
    EXPECT_EQ(outcome, EntryOutcome::Raised);
    EXPECT_TRUE(g_too_deep);
    EXPECT_EQ(active_call_names().size(), kMaxCompiledDepth + 1);
}

}  // namespace
