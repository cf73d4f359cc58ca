#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jit/asmjit_backend.h"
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

// Both switches are read for each compiled function, in program order, free
// first: a change between two functions takes effect from the next one.
TEST(JitOptions, SwitchesAreReadForEachFunction) {
    MirProgram p = lower_src("fn a() { 1 }\nfn b() { 2 }\nfn c() { 3 }\nbind start = do { print(a() + b() + c()) }");
    std::vector<std::string> reads;
    JitOptions options;
    options.release_switch = [&] {
        reads.push_back("free");
        return reads.size() != 3;  // off for the second function
    };
    options.trace_switch = [&] {
        reads.push_back("trace");
        return reads.size() <= 2 || reads.size() >= 6;  // on for the first and the last two
    };
    ::testing::internal::CaptureStderr();
    auto r = jit_compile(p, unit_runtime(), options);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(std::holds_alternative<JitProgram>(r)) << std::get<std::string>(r);
    EXPECT_EQ(reads, (std::vector<std::string>{"free", "trace", "free", "trace", "free", "trace", "free", "trace"}));
    EXPECT_EQ(err, "jit: a\njit: c\njit: __main__\n");
}

// A trace line that cannot be written (standard error on a full device)
// ends the run instead of compiling on untraced.
TEST(JitOptions, UnwritableTraceLineEndsTheRun) {
    MirProgram p = lower_src("fn a() { 1 }\nbind start = do { print(a()) }");
    const auto on_full_device = [&](bool trace) {
        JitOptions options;
        options.trace = trace;
        std::fflush(stderr);
        const int saved = ::dup(2);
        const int full = ::open("/dev/full", O_WRONLY);
        EXPECT_GE(full, 0);
        ::dup2(full, 2);
        auto r = jit_compile(p, unit_runtime(), options);
        ::dup2(saved, 2);
        ::close(saved);
        ::close(full);
        std::clearerr(stderr);
        return r;
    };
    auto traced = on_full_device(true);
    ASSERT_TRUE(std::holds_alternative<std::string>(traced));
    EXPECT_NE(std::get<std::string>(traced).find("standard error"), std::string::npos) << std::get<std::string>(traced);
    // Without the trace nothing is written, so nothing fails.
    EXPECT_TRUE(std::holds_alternative<JitProgram>(on_full_device(false)));
}

// "main" and "__main__" are compiled whatever their length; the limit only
// leaves other functions to the interpreter.
TEST(JitOptions, LongEntryCodeIsCompiled) {
    std::string src = "fn helper(x) { bind a = x + 1\n bind b = a + 1\n b }\nbind start = do {\n";
    for (int k = 0; k < 3100; ++k) src += "print(helper(" + std::to_string(k) + "))\n";
    src += "}";
    MirProgram p = lower_src(src);
    ASSERT_NE(p.find("__main__"), nullptr);
    ASSERT_GT(p.find("__main__")->statement_count(), kDefaultStatementLimit);
    JitOptions options;
    options.statement_limit = 2;
    auto r = jit_compile(p, unit_runtime(), options);
    ASSERT_TRUE(std::holds_alternative<JitProgram>(r)) << std::get<std::string>(r);
    EXPECT_EQ(std::get<JitProgram>(r).compiled, (std::vector<std::string>{"__main__"}));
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

// A chain of locals, each proved from the one before, inside a function
// and through results and parameters of others: settled whatever the
// order in which the proof visits them.
TEST(JitNumericTypes, ChainsSettle) {
    const std::string chain =
        "fn last(x) { bind a = x + 1\n bind b = a * 2\n bind c = b - a\n bind d = c / 3\n d }\n"
        "fn first(y) { bind e = last(y)\n bind f = e + y\n f }\n";
    MirProgram nums = lower_src(chain + "bind start = do { print(first(1)) }");
    NumericTypes t = infer_numeric_types(nums, all_names(nums));
    for (const char* fn : {"last", "first"}) {
        const auto* f = nums.find(fn);
        ASSERT_NE(f, nullptr);
        for (tovu::mir::LocalId l = 0; l < f->local_count(); ++l) EXPECT_TRUE(t.is_number(fn, l)) << fn << " " << l;
    }
    // One text at the outer call site spoils the whole chain.
    MirProgram text = lower_src(chain + "bind start = do { print(first(1), first(\"x\")) }");
    NumericTypes u = infer_numeric_types(text, all_names(text));
    EXPECT_FALSE(u.is_number("first", 1));
    EXPECT_FALSE(u.is_number("last", 1));
    // The text reaches `a = x + 1`, which may join texts; `b`, `c` and
    // `d` come from *, - and /, numbers whatever their operands (or the
    // call fails), so last's result stays a number; first adds its text
    // parameter to it: no number.
    const auto* last = text.find("last");
    ASSERT_NE(last, nullptr);
    std::map<std::string, bool> by_name;
    for (std::size_t i = 0; i < last->locals.size(); ++i)
        if (last->locals[i].name) by_name[*last->locals[i].name] = u.is_number("last", last->param_count + 1 + i);
    EXPECT_FALSE(by_name["a"]);
    for (const char* n : {"b", "c", "d"}) EXPECT_TRUE(by_name[n]) << n;
    EXPECT_TRUE(u.is_number("last", 0));
    EXPECT_FALSE(u.is_number("first", 0));
    EXPECT_FALSE(u.is_number("nothing", 0));
}

TEST(JitNumericTypes, ComparisonsAreBooleans) {
    MirProgram p = lower_src("fn f(a) { bind c = a < 3\n bind d = c\n d }");
    NumericTypes t = infer_numeric_types(p, all_names(p));
    const auto& fn = p.functions[0];
    int bools = 0;
    for (tovu::mir::LocalId l = 0; l < fn.local_count(); ++l) bools += t.is_bool("f", l);
    EXPECT_GE(bools, 3);  // the comparison, c, d (and the result)
}

TEST(JitNumericTypes, OnlyAdditionNeedsNumbersToGiveOne) {
    // `a` may be a text, `k` is always a number: addition gives a number
    // only when both operands are numbers (it joins texts); subtraction,
    // multiplication, division, remainder and negation give one whatever
    // their operands (a text is read as a number) or fail.
    MirProgram p = lower_src(
        "fn f(a, k) { bind s = a + 1\n bind d = a - 1\n bind m = a * 2\n bind q = a / 2\n bind r = a % 2\n"
        " bind n = -a\n bind ks = k + 1\n bind kd = k - 1\n bind km = k * 2\n bind kq = k / 2\n"
        " bind kr = k % 2\n bind kn = -k\n s }\nbind start = do { print(f(\"x\", 1), f(1, 2)) }");
    NumericTypes t = infer_numeric_types(p, all_names(p));
    const tovu::mir::MirFunction* f = p.find("f");
    ASSERT_NE(f, nullptr);
    std::map<std::string, bool> by_name;
    for (std::size_t i = 0; i < f->locals.size(); ++i)
        if (f->locals[i].name) by_name[*f->locals[i].name] = t.is_number("f", f->param_count + 1 + i);
    for (const char* n : {"a", "s"}) EXPECT_FALSE(by_name[n]) << n;
    for (const char* n : {"d", "m", "q", "r", "n", "ks", "kd", "km", "kq", "kr", "kn"}) EXPECT_TRUE(by_name[n]) << n;
}

// An item read of a local that always holds a list literal of numbers
// (two results handed back together) is a number, so what is worked out
// from it is too; a list that may be changed in place, holds a text or
// comes from one call site of texts is none.
TEST(JitNumericTypes, ItemsOfNumberPairsAreNumbers) {
    struct Case {
        const char* body;  // of `fn use(k)`, binding `s` from `m`
        bool number;
    };
    const Case cases[] = {
        {"bind m = pair(k)\n bind s = m[0] - 1 + m[1]", true},
        {"bind m = pair(k)\n bind c = m\n bind s = c[1] + 1", true},
        {"bind m = [k * 2, 3]\n bind s = m[0] + 1", true},
        {"bind m = []\n bind s = m[0] + 1", true},  // fails when it runs, never a text
        {"bind m = [k * 2, \"t\"]\n bind s = m[0] + 1", false},
        {"bind m = mixed(k)\n bind s = m[0] + 1", false},
        {"bind m = pair(k)\n bind m = list_set(m, 0, \"s\")\n bind s = m[0] + 1", false},
        {"bind m = pair(k)\n bind m = list_push(m, \"g\")\n bind s = m[0] + 1", false},
        {"bind m = pair(k)\n bind n = m.push(\"x\")\n bind s = m[0] + 1", false},
        {"bind m = pair(k)\n bind s = twice(m)", true},
        {"bind m = [\"a\", \"b\"]\n bind s = twice(m) + twice(pair(k))", false},
    };
    for (const auto& c : cases) {
        MirProgram p = lower_src(std::string("fn pair(a) { return [a * 2, a - 1] }\n") +
                                 "fn mixed(a) { if a > 1 { return [a - 1, 2] }\n return [\"t\", 1] }\n" +
                                 "fn twice(p) { p[0] + p[1] }\n" + "fn use(k) { " + c.body + "\n s }\n" +
                                 "bind start = do { print(use(3)) }");
        NumericTypes t = infer_numeric_types(p, all_names(p));
        const tovu::mir::MirFunction* f = p.find("use");
        ASSERT_NE(f, nullptr) << c.body;
        std::optional<bool> s;
        for (std::size_t i = 0; i < f->locals.size(); ++i)
            if (f->locals[i].name && *f->locals[i].name == "s") s = t.is_number("use", f->param_count + 1 + i);
        ASSERT_TRUE(s.has_value()) << c.body;
        EXPECT_EQ(*s, c.number) << c.body;
    }
}

TEST(JitNumericTypes, ClosuresTakeAndGiveWords) {
    // Called through values only, so no call site proves a parameter, and
    // the result travels as a word even when it is always a number.
    MirProgram p = lower_src("fn f() { bind k = 2\n bind g = |x| x * k\n g(3) }");
    NumericTypes t = infer_numeric_types(p, all_names(p));
    ASSERT_NE(p.find("__closure_0"), nullptr);
    for (tovu::mir::LocalId l = 0; l <= 2; ++l) EXPECT_FALSE(t.is_number("__closure_0", l)) << l;
}

TEST(JitChecks, WhatIsDeclined) {
    struct Case {
        const char* src;
        bool declined;
    };
    const Case cases[] = {
        {"fn f(x) { x + 1 }\nbind start = do { print(f(1)) }", false},
        {"bind start = do { bind g = |x| x\n print(g(1)) }", false},
        // A closure's function is reached through its values only.
        {"bind start = do { bind g = |x| x\n print(__closure_0(1)) }", true},
        {"fn __closure_0(x) { x }\nbind start = do { bind g = |y| y\n print(g(1)) }", true},
        {"bind start = do { print(1)\n return 2 }", true},
        {"fn f(a, b) { a }\nbind start = do { print(f(1)) }", true},
        {"fn f(c) { if c { bind y = 1 }\n y }\nbind start = do { print(f(true)) }", false},
        {"fn f(c) { bind y = 0\n if c { bind y = 1 }\n y }\nbind start = do { print(f(true)) }", false},
        // A name a `while` or a branch binds after a use of its outer
        // meaning names the local from the next pass on (or where the
        // branch ran): the uses choose by the name's flag, so a call, a
        // read, a closure made in the loop, the loop's condition, a loop
        // nested in it and a branch are all compiled.
        {"fn g(x) { x }\nfn f() { bind i = 0\n while i < 2 { g(i)\n bind g = |x| x\n bind i = i + 1 } }\n"
         "bind start = do { f() }", false},
        {"fn f() { bind i = 0\n while i < 2 { len([])\n bind len = |x| x\n bind i = i + 1 } }\n"
         "bind start = do { f() }", false},
        {"fn g(x) { x }\nbind start = do { bind i = 0\n while i < 2 { bind h = g\n bind g = 1\n bind i = i + 1 } }",
         false},
        {"fn g(x) { x }\nbind start = do { bind i = 0\n while i < 2 { bind h = |x| g(x)\n bind g = 1\n"
         " bind i = i + 1 } }", false},
        {"fn g(x) { x }\nbind start = do { bind i = 0\n while g(i) < 2 { bind g = |x| 5 } }", false},
        {"fn g(x) { x }\nbind start = do { bind i = 0\n while i < 2 { bind j = 0\n while j < 1 { g(j)\n"
         " bind j = 1 }\n bind g = 1\n bind i = i + 1 } }", false},
        {"fn g(x) { x }\nbind start = do { bind i = 0\n while i < 2 { g(i)\n if i == 0 { bind g = |x| 1 }\n"
         " bind i = i + 1 } }", false},
        {"fn g(x) { x }\nfn f(c) { if c { bind g = |x| 1 }\n g(2) }\nbind start = do { f(true) }", false},
        // A closure made where four names it reads are maybe bound takes
        // their flags with their values, in a function or the entry code.
        {"bind start = do { bind i = 0\n while i < 2 { bind h = |x| [a(x), b(x), c(x), d(x)]\n"
         " if i == 0 { bind a = 1\n bind b = 1\n bind c = 1\n bind d = 1 }\n bind i = i + 1 } }", false},
        {"fn f() { bind i = 0\n while i < 2 { bind h = |x| [a(x), b(x), c(x), d(x), e(x)]\n"
         " if i == 0 { bind a = 1\n bind b = 1\n bind c = 1\n bind d = 1\n bind e = 1 }\n bind i = i + 1 } }\n"
         "bind start = do { f() }", false},
        // Scopes of their own each pass, and a name bound before the loop.
        {"fn g(x) { x }\nbind start = do { for i in 0..2 { g(i)\n bind g = |x| 1 } }", false},
        {"fn g(x) { x }\nbind start = do { bind i = 0\n while i < 2 { do { g(i)\n bind g = |x| 1 }\n"
         " bind i = i + 1 } }", false},
        {"fn g(x) { x }\nbind start = do { bind g = |x| 2\n bind i = 0\n while i < 2 { g(i)\n bind g = |x| 1\n"
         " bind i = i + 1 } }", false},
        {"fn g(x) { x }\nbind start = do { bind i = 0\n while i < 2 { bind g = |x| 1\n g(i)\n"
         " bind i = i + 1 } }", false},
    };
    for (const auto& c : cases) {
        MirProgram p = lower_src(c.src);
        EXPECT_EQ(check_program(p, all_names(p)).decline.has_value(), c.declined) << c.src;
    }
}

TEST(JitChecks, FunctionsLeftToTheInterpreter) {
    // A shape the compiled code cannot give the interpreter's meaning, in a
    // program function or a closure made there: that function is no part
    // of the lowered program (its closures neither), the rest is checked
    // and compiled, and the reason names the function.
    struct Case {
        const char* src;
        const char* left;  // the function left out
        const char* why;   // part of the reason
    };
    const Case cases[] = {
        {"fn g(x) { x }\nfn f(k) { bind h = |x| __tovu_closure(x)\n h(k) }\n"
         "bind start = do { print(f(1))\n bind k = |y| g(y)\n print(k(1)) }",
         "f", "__tovu_closure in __closure_"},
        {"fn f(k) { __closure_0(k) }\nbind start = do { bind g = |x| x\n print(g(1))\n print(f(1)) }", "f",
         "__closure_0 in f"},
    };
    for (const auto& c : cases) {
        MirProgram p = lower_src(c.src);
        EXPECT_FALSE(p.left_to_interpreter) << c.src;
        ASSERT_EQ(p.functions_left_to_interpreter.size(), 1u) << c.src;
        EXPECT_EQ(p.functions_left_to_interpreter[0].first, c.left);
        EXPECT_NE(p.functions_left_to_interpreter[0].second.find(c.why), std::string::npos)
            << p.functions_left_to_interpreter[0].second;
        EXPECT_EQ(p.find(c.left), nullptr) << c.src;
        ASSERT_NE(p.find("__main__"), nullptr);
        // The closures left are those of the entry code.
        for (const auto& f : p.functions) {
            EXPECT_TRUE(!f.closure || f.sees_globals) << f.name << " in " << c.src;
        }
        const ProgramCheck check = check_program(p, all_names(p));
        EXPECT_FALSE(check.decline) << c.src << ": " << check.decline.value_or("");
        EXPECT_TRUE(check.interpreted.empty()) << c.src;
    }
}

TEST(JitChecks, FunctionFailingTheChecksIsInterpreted) {
    // A local read before anything assigned it: the function is left to
    // the interpreter, the functions calling it stay compiled; in the
    // entry code the program is declined.
    MirProgram p = lower_src("fn f(x) { x + 1 }\nfn g(x) { f(x) }\nbind start = do { print(g(1)) }");
    auto read_unset = [](tovu::mir::MirFunction& fn) {
        const tovu::mir::LocalId l = fn.add_local(tovu::mir::MirLocalDecl{std::nullopt, {}, true, true});
        const tovu::mir::LocalId t = fn.add_local(tovu::mir::MirLocalDecl{std::nullopt, {}, true, true});
        auto& stmts = fn.blocks[0].statements;
        stmts.insert(stmts.begin(), tovu::mir::MirStatement::use(t, tovu::mir::MirOperand::copy(l)));
    };
    MirProgram q = p;
    for (auto& fn : q.functions)
        if (fn.name == "f") read_unset(fn);
    const ProgramCheck check = check_program(q, all_names(q));
    EXPECT_FALSE(check.decline) << check.decline.value_or("");
    ASSERT_EQ(check.interpreted.size(), 1u);
    EXPECT_EQ(check.interpreted[0].first, "f");
    EXPECT_NE(check.interpreted[0].second.find("read before it is assigned in f"), std::string::npos);

    MirProgram m = p;
    for (auto& fn : m.functions)
        if (fn.name == "__main__") read_unset(fn);
    const ProgramCheck whole = check_program(m, all_names(m));
    ASSERT_TRUE(whole.decline);
    EXPECT_NE(whole.decline->find("read before it is assigned in __main__"), std::string::npos);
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

JitProgram compile_or_fail(const MirProgram& p, const JitRuntime& rt = stand_in()) {
    JitOptions options;
    auto r = jit_compile(p, rt, options);
    if (auto* why = std::get_if<std::string>(&r)) {
        ADD_FAILURE() << "declined: " << *why;
        return {};
    }
    return std::move(std::get<JitProgram>(r));
}

class JitEngine : public ::testing::Test {
protected:
    // Functions called here directly, outside run_guarded, start from an
    // empty trace (a test before may have left it full).
    void SetUp() override { reset_call_frames(); }
};

TEST_F(JitEngine, NumericCodeRunsNatively) {
    MirProgram p = lower_src(
        "fn fib(n) { if n < 2 { return n }\n return fib(n - 1) + fib(n - 2) }\n"
        "fn rem(a) { a % 3 }\n"
        "bind start = do { print(fib(10), rem(0 - 7)) }");
    JitProgram prog = compile_or_fail(p);
    ASSERT_TRUE(prog.code);
    EXPECT_EQ(prog.backend, "asmjit");
    // Proved numbers travel as doubles between compiled functions.
    auto fib = reinterpret_cast<double (*)(double)>(prog.code->address("fib"));
    ASSERT_NE(fib, nullptr);
    EXPECT_EQ(fib(20.0), 6765.0);
    auto rem = reinterpret_cast<double (*)(double)>(prog.code->address("rem"));
    EXPECT_EQ(rem(-7.0), -1.0);
    EXPECT_EQ(prog.code->address("nothing"), nullptr);
    EXPECT_EQ(jit_run_main(prog), EntryOutcome::Finished);
}

// `%` of proved numbers is fmod to the bit, whichever way the code
// computes it: integer division for whole numbers within the 64-bit range
// (a variable divisor, constant ones, powers of two), fmod for the rest.
// Zeros keep the dividend's sign; -1 and -2^63 meet at the one quotient
// that overflows.
// The entry code's own word comes back; nothing runs without a compiled
// entry. A compiled function is reached by name with up to three argument
// words, passed as it takes them (proved numbers as doubles), and nothing
// runs for a name that is not a compiled function.
TEST_F(JitEngine, EntryAndFunctionsCalledByName) {
    MirProgram p = lower_src(
        "fn add(a, b) { a + b }\n"
        "fn third(a, b, c) { c }\n"
        "fn seven() { 7 }\n"
        "fn four(a, b, c, d) { d }\n"
        "bind start = do { print(add(1, 2), third(\"x\", 2, \"z\"), seven(), four(1, 2, 3, 4)) }");
    JitProgram prog = compile_or_fail(p);
    ASSERT_TRUE(prog.code);
    const auto num = [](double d) { return std::bit_cast<JitWord>(d); };
    const JitWord yes = bool_word(true), no = bool_word(false);
    struct Case {
        const char* name;
        std::vector<JitWord> args;
        JitWord want;
    };
    const Case cases[] = {
        {"add", {num(1.5), num(2)}, num(3.5)},
        {"third", {yes, no, yes}, yes},
        {"third", {no, no, no}, no},
        {"third", {yes, yes}, kUnitWord},  // the missing word is unit
        {"seven", {}, num(7)},
        {"seven", {yes}, num(7)},
        {"four", {num(1), num(2), num(3)}, kUnitWord},
        {"nothing", {}, kUnitWord},
    };
    // Called before the entry runs: translated on their first call, the
    // functions are reached through their stubs.
    for (const auto& c : cases)
        EXPECT_EQ(jit_call_function(prog, c.name, c.args), c.want) << c.name << " " << c.args.size();
    const EntryRun entry = jit_call_entry(prog);
    EXPECT_EQ(entry.outcome, EntryOutcome::Finished);
    EXPECT_EQ(entry.word, kUnitWord);
    EXPECT_EQ(jit_call_entry(JitProgram{}).outcome, EntryOutcome::Missing);
    EXPECT_EQ(jit_call_entry(JitProgram{}).word, kUnitWord);
    for (const char* name : {"add", "third", "seven", "four", "__main__"})
        EXPECT_NE(jit_lookup_function(prog, name), nullptr) << name;
    EXPECT_EQ(jit_lookup_function(prog, "nothing"), nullptr);
    EXPECT_EQ(prog.shapes.at("four").params, 4u);
    // `add` and `seven` take and give proved numbers as doubles.
    EXPECT_EQ(prog.shapes.at("add").number_params, 3u);
    EXPECT_TRUE(prog.shapes.at("seven").number_result);
    EXPECT_EQ(prog.shapes.at("third").number_params, 2u);
    EXPECT_EQ(prog.names, (std::vector<std::string>{"add", "third", "seven", "four", "__main__"}));
}

// A program without entry code compiles; nothing of it runs.
TEST(JitOptions, AProgramWithoutEntryCodeCompilesAndNothingRuns) {
    MirProgram p = lower_src("fn f(x) { x + 1 }\nfn g() { f(1) }");
    ASSERT_EQ(p.find("__main__"), nullptr);
    JitOptions options;
    auto r = jit_compile(p, unit_runtime(), options);
    ASSERT_TRUE(std::holds_alternative<JitProgram>(r)) << std::get<std::string>(r);
    const EntryRun run = jit_call_entry(std::get<JitProgram>(r));
    EXPECT_EQ(run.outcome, EntryOutcome::Missing);
    EXPECT_EQ(run.word, kUnitWord);
    EXPECT_EQ(std::get<JitProgram>(r).names, (std::vector<std::string>{"f", "g"}));
}

// Functions left to the interpreter by the statement limit keep their
// place among the program's names, and no compiled function answers to them.
TEST(JitOptions, FunctionsLeftOutKeepTheirNames) {
    MirProgram p = lower_src("fn a(x) { x + 1 }\nfn b() { }\nbind start = do { print(a(1)) }");
    JitOptions options;
    options.statement_limit = 0;
    auto r = jit_compile(p, unit_runtime(), options);
    ASSERT_TRUE(std::holds_alternative<JitProgram>(r)) << std::get<std::string>(r);
    const JitProgram& prog = std::get<JitProgram>(r);
    EXPECT_EQ(prog.names, (std::vector<std::string>{"a", "b", "__main__"}));
    EXPECT_EQ(jit_lookup_function(prog, "a"), nullptr);
    EXPECT_EQ(jit_call_function(prog, "a", std::vector<JitWord>{std::bit_cast<JitWord>(1.0)}), kUnitWord);
    EXPECT_EQ(prog.shapes.count("a"), 0u);
    EXPECT_EQ(prog.shapes.count("__main__"), 1u);
}

TEST_F(JitEngine, RemainderIsFmodToTheBit) {
    MirProgram p = lower_src(
        "fn rem(a, b) { a % b }\nfn by4(a) { a % 4 }\nfn by_minus8(a) { a % (0 - 8) }\n"
        "fn by7(a) { a % 7 }\nfn by2p31(a) { a % 2147483648 }\nfn by_half(a) { a % 0.5 }\n"
        "fn by3(a) { a % 3 }\nfn by10(a) { a % 10 }\nfn by12(a) { a % 12 }\nfn by1000(a) { a % 1000 }\n"
        "fn by_prime(a) { a % 1000003 }\nfn by_park(a) { a % 2147483647 }\nfn by_wide(a) { a % 4294967297 }\n"
        "fn by_top(a) { a % 4611686018427387903 }\nfn by_minus3(a) { a % (0 - 3) }\n"
        "fn by_minus1000(a) { a % (0 - 1000) }\nfn by_minus_top(a) { a % (0 - 4611686018427387903) }\n"
        "bind start = do { print(rem(7, 2), by4(1), by_minus8(1), by7(1), by2p31(1), by_half(1), by3(1), by10(1), "
        "by12(1), by1000(1), by_prime(1), by_park(1), by_wide(1), by_top(1), by_minus3(1), by_minus1000(1), "
        "by_minus_top(1)) }");
    JitProgram prog = compile_or_fail(p);
    ASSERT_TRUE(prog.code);
    using Unary = double (*)(double);
    auto rem = reinterpret_cast<double (*)(double, double)>(prog.code->address("rem"));
    ASSERT_NE(rem, nullptr);
    const double inf = std::numeric_limits<double>::infinity();
    const double p31 = 2147483648.0, p53 = 9007199254740992.0, p63 = 9223372036854775808.0;
    std::vector<double> values = {0.0, -0.0, 1, -1, 2, -2, 3, -3, 4, -4, 7, -7, 8, -8, 9, -9, 0.5, -0.5, 7.5, -7.5,
                                  p31 - 1, p31, p31 + 1, -p31, -p31 - 1, p53 - 1, p53, p53 + 2, -p53, -p53 - 2,
                                  std::ldexp(1.0, 62), std::nextafter(p63, 0.0), p63, -p63, std::nextafter(-p63, -inf),
                                  std::ldexp(1.0, 64), 1e300, -1e300, std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min(), inf, -inf,
                                  std::numeric_limits<double>::quiet_NaN()};
    for (int k = 0; k < 40; ++k) values.push_back((k - 20) * 12345.0 + (k % 3) * 0.25);
    auto same = [](double got, double want) {
        return (std::isnan(got) && std::isnan(want)) || std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(want);
    };
    for (double a : values)
        for (double b : values)
            EXPECT_TRUE(same(rem(a, b), std::fmod(a, b))) << a << " % " << b << ": " << rem(a, b);
    // Constant divisors of every size and sign, and dividends spread over
    // the whole range.
    const double top = 4611686018427387903.0;
    for (int k = 0; k < 200; ++k) {
        const double v = std::ldexp(static_cast<double>((k * 2654435761u) % 1000003u), k % 63);
        values.push_back(k % 2 ? -v : v);
    }
    const std::pair<const char*, double> constants[] = {
        {"by4", 4},           {"by_minus8", -8},          {"by7", 7},          {"by2p31", p31},
        {"by_half", 0.5},     {"by3", 3},                 {"by10", 10},        {"by12", 12},
        {"by1000", 1000},     {"by_prime", 1000003},      {"by_park", 2147483647}, {"by_wide", 4294967297.0},
        {"by_top", top},      {"by_minus3", -3},          {"by_minus1000", -1000}, {"by_minus_top", -top}};
    for (const auto& [name, b] : constants) {
        auto f = reinterpret_cast<Unary>(prog.code->address(name));
        ASSERT_NE(f, nullptr) << name;
        for (double a : values) EXPECT_TRUE(same(f(a), std::fmod(a, b))) << a << " % " << b << ": " << f(a);
    }
    EXPECT_EQ(jit_run_main(prog), EntryOutcome::Finished);
}

TEST_F(JitEngine, AFailingHelperLeavesTheCompiledCode) {
    MirProgram p = lower_src("fn f(x) { x - \"a\" }\nbind start = do { print(f(1)) }");
    JitProgram prog = compile_or_fail(p);
    g_binop_calls = 0;
    EXPECT_EQ(jit_run_main(prog), EntryOutcome::Raised);
    EXPECT_EQ(g_binop_calls, 1);
    // The failing call is still on the trace.
    auto names = active_call_names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "f");
    // A second run starts from an empty trace and leaves the same way.
    EXPECT_EQ(jit_run_main(prog), EntryOutcome::Raised);
    EXPECT_EQ(g_binop_calls, 2);
    EXPECT_EQ(active_call_names().size(), 1u);
}

// Calls that returned before the failure are off the trace; the base case
// a caller takes for its callee (`n < 1`) leaves nothing either.
TEST_F(JitEngine, TheTraceHoldsOnlyTheCallsInProgress) {
    MirProgram p = lower_src(
        "fn leaf(n) { if n < 1 { return n }\n leaf(n - 1) + 1 }\n"
        "fn g(x) { leaf(x) + leaf(0) }\n"
        "fn f(x) { g(x) + g(2) - \"a\" }\n"
        "bind start = do { print(f(3)) }");
    JitProgram prog = compile_or_fail(p);
    EXPECT_EQ(jit_run_main(prog), EntryOutcome::Raised);
    EXPECT_EQ(active_call_names(), std::vector<std::string>{"f"});
    reset_call_frames();
    EXPECT_TRUE(active_call_names().empty());
}

std::vector<std::string> g_names_at_call;
JitWord raise_named(const char*, std::uint64_t, const JitWord*, std::uint64_t) {
    g_names_at_call = active_call_names();
    jit_raise();
}

// A helper that fails inside a function calling itself sees one frame per
// call in progress, whether the failing frame is a call or (asmjit) a copy
// of the body at either level: 5, 6 and 7 frames deep.
TEST_F(JitEngine, CopiesOfSelfCallsKeepTheirFrames) {
    JitRuntime rt = stand_in();
    rt.call_named = raise_named;
    for (int k : {6, 7, 8}) {
        MirProgram p = lower_src("fn walk(n) { if n < 1 { return n }\n if n == 2 { print(n) }\n walk(n - 1) + 1 }\n"
                                 "bind start = do { walk(" + std::to_string(k) + ") }");
        JitProgram prog = compile_or_fail(p, rt);
        g_names_at_call.clear();
        EXPECT_EQ(jit_run_main(prog), EntryOutcome::Raised) << k;
        EXPECT_EQ(g_names_at_call, std::vector<std::string>(k - 1, "walk")) << k;
    }
}

TEST_F(JitEngine, RunawayRecursionStopsAtTheDepthLimit) {
    MirProgram p = lower_src("fn down(n) { down(n + 1) }\nbind start = do { down(0) }");
    JitProgram prog = compile_or_fail(p);
    g_too_deep = false;
    EntryOutcome outcome = EntryOutcome::Missing;
    on_big_stack([&] { outcome = jit_run_main(prog); });
    EXPECT_EQ(outcome, EntryOutcome::Raised);
    EXPECT_TRUE(g_too_deep);
    EXPECT_EQ(active_call_names().size(), kMaxCompiledDepth + 1);
}

// The deepest recursion that fits finishes and one call more fails, also
// where the caller takes its callee's base case (`n < 1`) itself: the call
// that would pass the limit is made. (The interpreter road stops as deep in
// release builds, earlier where its native stack runs out first, so the
// differential suite leaves the limit to this test.)
// Every phase: asmjit runs two calls of `down` in three as copies of its
// body in their callers, so the frame that passes the limit is a call's or
// a copy's at either level.
TEST_F(JitEngine, BaseCasesTakenAtTheCallSiteStillStopAtTheDepthLimit) {
    for (const char* arg : {"99997", "99998", "99999", "100000", "100001", "100002"}) {
        MirProgram p = lower_src(std::string("fn down(n) { if n < 1 { return n }\n down(n - 1) + 1 }\n"
                                             "bind start = do { down(") + arg + ") }");
        JitProgram prog = compile_or_fail(p);
        g_too_deep = false;
        EntryOutcome outcome = EntryOutcome::Missing;
        on_big_stack([&] { outcome = jit_run_main(prog); });
        const bool deepest = std::stoi(arg) <= 99999;
        EXPECT_EQ(outcome, deepest ? EntryOutcome::Finished : EntryOutcome::Raised) << arg;
        EXPECT_EQ(g_too_deep, !deepest) << arg;
        EXPECT_EQ(active_call_names().size(), deepest ? 0 : kMaxCompiledDepth + 1) << arg;
    }
}

// A helper that may run program code (a call by name, a call through a
// value that is no compiled closure) finds the number of compiled calls in
// progress in `depth`: the evaluator behind it counts them toward the depth
// limit, as the interpreter road counts every frame.
std::vector<std::uint64_t> g_named_depths, g_value_depths;
JitWord record_named_depth(const char*, std::uint64_t, const JitWord*, std::uint64_t) {
    g_named_depths.push_back(call_frames().depth);
    return kUnitWord;
}
JitWord record_value_depth(JitWord, const char*, std::uint64_t, const JitWord*, std::uint64_t) {
    g_value_depths.push_back(call_frames().depth);
    return kUnitWord;
}

TEST_F(JitEngine, HelpersThatRunProgramCodeSeeTheCallsInProgress) {
    // hop's third frame calls a number (no closure) and say's second
    // calls print, each after a callee of its own has returned (which
    // leaves `depth` where that callee's callees were).
    MirProgram p = lower_src(
        "fn leaf(n) { if n < 1 { return n }\n leaf(n - 1) + 1 }\n"
        "fn hop(f, x) { if x < 1 { return leaf(3) + f(x) }\n hop(f, x - 1) }\n"
        "fn say(x) { if x < 1 { return leaf(2) + print(x) }\n say(x - 1) }\n"
        "bind start = do { hop(7, 2)\n say(1)\n print(0) }");
    JitRuntime rt = stand_in();
    rt.binop = unit_stand_in::binop;
    rt.call_named = record_named_depth;
    rt.call_value = record_value_depth;
    JitProgram prog = compile_or_fail(p, rt);
    g_named_depths.clear();
    g_value_depths.clear();
    EXPECT_EQ(jit_run_main(prog), EntryOutcome::Finished);
    EXPECT_EQ(g_value_depths, std::vector<std::uint64_t>{3});
    EXPECT_EQ(g_named_depths, (std::vector<std::uint64_t>{2, 0}));
}

// Boxed numbers live in this table; their word holds the entry's address.
std::deque<double> g_boxes;
JitWord box_in_table(double d) {
    g_boxes.push_back(d);
    return tagged_word(WordTag::Boxed, reinterpret_cast<std::uint64_t>(&g_boxes.back()));
}

TEST_F(JitEngine, NumbersInTheTagSpaceLeaveCompiledCodeBoxed) {
    // The result may be a text, so it travels as a word.
    MirProgram p = lower_src(
        "fn pass(x) { if x == 7 { return \"seven\" }\n x * 1 }\n"
        "bind start = do { print(pass(1)) }");
    JitRuntime rt = stand_in();
    rt.box_number = box_in_table;
    JitProgram prog = compile_or_fail(p, rt);
    ASSERT_TRUE(prog.code);
    auto pass = reinterpret_cast<JitWord (*)(double)>(prog.code->address("pass"));
    ASSERT_NE(pass, nullptr);
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[] = {
        inf, -inf, 0.0, -0.0, 1.5, std::bit_cast<double>(0x7FF8000000000000ull),
        std::bit_cast<double>(0xFFF8000000000000ull), std::ldexp(1.0, 1009), std::ldexp(1.0, 1008),
        -std::ldexp(1.0, 1009), std::numeric_limits<double>::max(),
    };
    for (double c : cases) {
        g_boxes.clear();
        const JitWord word = pass(c);
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(c);
        if (number_fits_word(c)) {
            EXPECT_EQ(word, bits) << c;
            EXPECT_TRUE(g_boxes.empty()) << c;
        } else {
            ASSERT_EQ(g_boxes.size(), 1u) << c;
            EXPECT_EQ(word_tag(word), WordTag::Boxed) << c;
            EXPECT_EQ(word_payload(word), reinterpret_cast<std::uint64_t>(&g_boxes.back())) << c;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(g_boxes.back()), bits) << c;
        }
    }
}

// Comparisons, truth and negation of doubles, as values and as fused
// branches, against the interpreter's rules: ordered comparisons are false
// on NaN, equality has a tolerance of 1e-12, NaN is true, -x is 0 - x.
TEST_F(JitEngine, DoubleComparisonsAndTruth) {
    MirProgram p = lower_src(
        "fn v_lt(a, b) { a < b }\nfn v_le(a, b) { a <= b }\nfn v_gt(a, b) { a > b }\n"
        "fn v_ge(a, b) { a >= b }\nfn v_eq(a, b) { a == b }\nfn v_ne(a, b) { a != b }\n"
        "fn j_lt(a, b) { if a < b { return 1 }\n 0 }\nfn j_le(a, b) { if a <= b { return 1 }\n 0 }\n"
        "fn j_gt(a, b) { if a > b { return 1 }\n 0 }\nfn j_ge(a, b) { if a >= b { return 1 }\n 0 }\n"
        "fn j_eq(a, b) { if a == b { return 1 }\n 0 }\nfn j_ne(a, b) { if a != b { return 1 }\n 0 }\n"
        "fn j_and(a, b) { if a < b && b < 3 { return 1 }\n 0 }\n"
        "fn j_or(a, b) { if a < b || b < 3 { return 1 }\n 0 }\n"
        "fn truth(a, b) { if a { return 1 }\n 0 }\nfn neg(a, b) { -a }\n"
        "bind start = do { print(v_lt(1, 2), v_le(1, 2), v_gt(1, 2), v_ge(1, 2), v_eq(1, 2), v_ne(1, 2),\n"
        " j_lt(1, 2), j_le(1, 2), j_gt(1, 2), j_ge(1, 2), j_eq(1, 2), j_ne(1, 2), j_and(1, 2), j_or(1, 2),\n"
        " truth(1, 2), neg(1, 2)) }");
    JitProgram prog = compile_or_fail(p);
    ASSERT_TRUE(prog.code);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double pairs[][2] = {{1, 2}, {2, 1}, {2, 2}, {nan, 1}, {1, nan}, {nan, nan}, {0.0, -0.0},
                               {1.0, 1.0 + 1e-13}, {1.0, 1.0 + 1e-11}, {-inf, inf}, {inf, inf}, {0, 0},
                               {2, 3}, {-5, 2.5}};
    struct Op {
        const char* name;
        bool (*holds)(double, double);
    };
    const Op ops[] = {
        {"lt", [](double a, double b) { return a < b; }},  {"le", [](double a, double b) { return a <= b; }},
        {"gt", [](double a, double b) { return a > b; }},  {"ge", [](double a, double b) { return a >= b; }},
        {"eq", [](double a, double b) { return std::fabs(a - b) < 1e-12; }},
        {"ne", [](double a, double b) { return !(std::fabs(a - b) < 1e-12); }},
    };
    for (const auto& pr : pairs) {
        const double a = pr[0], b = pr[1];
        const std::string at = std::to_string(a) + ", " + std::to_string(b);
        for (const Op& op : ops) {
            auto v = reinterpret_cast<JitWord (*)(double, double)>(prog.code->address(std::string("v_") + op.name));
            auto j = reinterpret_cast<double (*)(double, double)>(prog.code->address(std::string("j_") + op.name));
            ASSERT_TRUE(v && j) << op.name;
            EXPECT_EQ(v(a, b), bool_word(op.holds(a, b))) << op.name << "(" << at << ")";
            EXPECT_EQ(j(a, b), op.holds(a, b) ? 1.0 : 0.0) << "branch " << op.name << "(" << at << ")";
        }
        auto call2 = [&](const char* name) {
            return reinterpret_cast<double (*)(double, double)>(prog.code->address(name))(a, b);
        };
        EXPECT_EQ(call2("j_and"), (a < b && b < 3) ? 1.0 : 0.0) << "and(" << at << ")";
        EXPECT_EQ(call2("j_or"), (a < b || b < 3) ? 1.0 : 0.0) << "or(" << at << ")";
        EXPECT_EQ(call2("truth"), a != 0 ? 1.0 : 0.0) << "truth(" << at << ")";
        const double n = call2("neg");
        const double want = 0.0 - a;
        EXPECT_TRUE(std::bit_cast<std::uint64_t>(n) == std::bit_cast<std::uint64_t>(want) ||
                    (std::isnan(n) && std::isnan(want)))
            << "neg(" << at << ") = " << n;
    }
}

// Truth values and unit compared with each other (`!xs[i]` is such a
// comparison with false) are answered by the compiled code; anything else
// goes to the helper.
int g_equality_helper_calls = 0;
JitWord count_equality(JitWord a, JitWord b, std::uint64_t op) {
    ++g_equality_helper_calls;
    return bool_word((a == b) == (op == 5));
}

TEST_F(JitEngine, TruthValuesAndUnitCompareWithoutTheHelper) {
    MirProgram p = lower_src(
        "fn eq(a, b) { a == b }\nfn ne(a, b) { a != b }\nfn flip(a, b) { !a }\n"
        "bind start = do { print(eq(true, ()), ne(false, ()), flip(true, ())) }");
    JitRuntime rt = stand_in();
    rt.binop = count_equality;
    JitProgram prog = compile_or_fail(p, rt);
    ASSERT_TRUE(prog.code);
    using Two = JitWord (*)(JitWord, JitWord);
    auto eq = reinterpret_cast<Two>(prog.code->address("eq"));
    auto ne = reinterpret_cast<Two>(prog.code->address("ne"));
    auto flip = reinterpret_cast<Two>(prog.code->address("flip"));
    ASSERT_TRUE(eq && ne && flip);
    const JitWord plain[] = {kUnitWord, kFalseWord, kTrueWord};
    g_equality_helper_calls = 0;
    for (JitWord a : plain) {
        for (JitWord b : plain) {
            EXPECT_EQ(eq(a, b), bool_word(a == b)) << std::hex << a << " == " << b;
            EXPECT_EQ(ne(a, b), bool_word(a != b)) << std::hex << a << " != " << b;
        }
    }
    EXPECT_EQ(flip(kTrueWord, kUnitWord), kFalseWord);
    EXPECT_EQ(flip(kFalseWord, kUnitWord), kTrueWord);
    EXPECT_EQ(g_equality_helper_calls, 0);
    // A number against a truth value is the helper's to answer.
    g_equality_helper_calls = 0;
    EXPECT_EQ(eq(kTrueWord, std::bit_cast<JitWord>(1.0)), kFalseWord);
    EXPECT_EQ(g_equality_helper_calls, 1);
}

// Calls of list_push, by whether the list word was handed over (the
// built-in may then grow the list in place) or lent (the built-in must copy
// it, which makes a loop of pushes quadratic).
int g_pushes_handed = 0;
int g_pushes_lent = 0;
JitWord count_lent(const char* name, std::uint64_t len, const JitWord*, std::uint64_t) {
    if (std::string_view(name, len) == "list_push") ++g_pushes_lent;
    return kUnitWord;
}
JitWord count_handed(const char* name, std::uint64_t len, const JitWord*, std::uint64_t, std::uint64_t taken) {
    if (std::string_view(name, len) == "list_push") ++(taken == 1 ? g_pushes_handed : g_pushes_lent);
    return kUnitWord;
}

TEST_F(JitEngine, AListRebuiltByItsOwnPushIsHandedToTheBuiltIn) {
    MirProgram p = lower_src(
        "fn grow(n) {\n bind xs = list_new()\n bind i = 0\n"
        " while i < n {\n  bind xs = list_push(xs, i)\n  bind i = i + 1\n }\n xs\n}\n"
        "fn kept(n) {\n bind xs = list_new()\n bind ys = list_push(xs, n)\n bind xs = list_push(xs, xs)\n ys\n}\n"
        "bind start = do { print(grow(5), kept(1)) }");
    JitRuntime rt = stand_in();
    rt.call_named = count_lent;
    rt.call_named_taking = count_handed;
    JitProgram prog = compile_or_fail(p, rt);
    ASSERT_TRUE(prog.code);
    g_pushes_handed = g_pushes_lent = 0;
    EXPECT_EQ(jit_run_main(prog), EntryOutcome::Finished);
    // Every push of the loop hands its list over; a list that another
    // local goes on reading, or that is given twice, is lent.
    EXPECT_EQ(g_pushes_handed, 5);
    EXPECT_EQ(g_pushes_lent, 2);
}

// A function of more parameters than a signature holds takes them packed:
// the address of an array of eight-byte slots, a double's bits for a
// parameter proved a number, else a word. Called straight and from the
// entry code, it reads every one.
TEST(JitBackends, WideFunctionsTakeTheirParametersPacked) {
    std::string params, args, mixed_params;
    for (int i = 0; i < 17; ++i) {
        params += (i ? ", p" : "p") + std::to_string(i);
        args += (i ? ", " : "") + std::to_string(i);
    }
    for (int i = 0; i < 20; ++i) mixed_params += (i ? ", q" : "q") + std::to_string(i);
    MirProgram p = lower_src("fn f(" + params + ") { p16 - p0 + p8 }\n" +
                             "fn g(" + mixed_params + ") { if q0 > 1 { q19 } else { q18 + q1 } }\n" +
                             "bind start = do { print(f(" + args + "), g(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, " +
                             "13, 14, 15, 16, 17, 18, \"z\")) }");
    {
        JitProgram prog = compile_or_fail(p);
        ASSERT_TRUE(prog.code);
        double numbers[17];
        for (int i = 0; i < 17; ++i) numbers[i] = i + 0.5;
        numbers[16] = 40;
        auto f = [&] { return reinterpret_cast<double (*)(const double*)>(prog.code->address("f"))(numbers); };
        EXPECT_EQ(f(), 40 - 0.5 + 8.5);
        EXPECT_EQ(f(), 48.0);
        // `g`'s last parameter is a word; the others, proved numbers, are
        // doubles, whose bits are these numbers' words.
        JitWord words[20];
        for (int i = 0; i < 20; ++i) words[i] = std::bit_cast<JitWord>(i * 2.0);
        words[19] = tagged_word(WordTag::Text, 0x3000);
        auto g = reinterpret_cast<JitWord (*)(const JitWord*)>(prog.code->address("g"));
        EXPECT_EQ(g(words), std::bit_cast<JitWord>(38.0));
        words[0] = std::bit_cast<JitWord>(5.0);
        EXPECT_EQ(g(words), tagged_word(WordTag::Text, 0x3000));
        EXPECT_EQ(jit_run_main(prog), EntryOutcome::Finished);
    }
}

TEST(JitBackends, AsmjitCodeMemoryGoesWithTheProgram) {
    MirProgram p = lower_src(
        "fn fib(n) { if n < 2 { return n }\n return fib(n - 1) + fib(n - 2) }\nbind start = do { print(fib(3)) }");
    const std::size_t before = asmjit_code_bytes_in_use();
    for (int round = 0; round < 3; ++round) {
        JitProgram prog = compile_or_fail(p);
        ASSERT_TRUE(prog.code);
        EXPECT_GT(asmjit_code_bytes_in_use(), before);
    }
    EXPECT_EQ(asmjit_code_bytes_in_use(), before);
}

// Only an x86-64 host runs compiled code; elsewhere the program is
// declined with the reason, so the interpreter road runs it.
TEST(JitBackends, OnlyAnX8664HostRunsCompiledCode) {
    EXPECT_EQ(asmjit_host_refusal(), std::nullopt);
    // asmjit's Arch numbers: 1 x86, 2 x86-64, 6 AArch64, 4 RISC-V 64.
    EXPECT_EQ(asmjit_host_refusal(2), std::nullopt);
    for (unsigned arch : {1u, 6u, 4u}) {
        const auto why = asmjit_host_refusal(arch);
        ASSERT_TRUE(why);
        EXPECT_EQ(why->rfind("host architecture not supported: ", 0), 0u) << *why;
    }
}

// Every function is translated before the entry runs, those it never calls
// too: their code is in memory once the program is compiled.
TEST(JitBackends, EveryFunctionIsTranslatedBeforeTheRun) {
    auto code_bytes = [](int unused) {
        std::string src;
        for (int i = 0; i < unused; ++i)
            src += "fn unused" + std::to_string(i) + "(a, b) { if a < b { return [a, b, \"x\"] }\n a * b - " +
                   std::to_string(i) + " }\n";
        MirProgram p = lower_src(src + "bind start = do { print(1) }");
        const std::size_t before = asmjit_code_bytes_in_use();
        JitProgram prog = compile_or_fail(p);
        EXPECT_TRUE(prog.code);
        EXPECT_EQ(prog.compiled.size(), static_cast<std::size_t>(unused) + 1);
        return asmjit_code_bytes_in_use() - before;
    };
    const std::size_t alone = code_bytes(0), with_forty = code_bytes(40);
    // Each of these functions takes well over 64 bytes of code.
    EXPECT_GT(with_forty, alone + 40 * 64) << alone << " " << with_forty;
}

// Words and doubles in registers and on the stack reach a function intact,
// called from outside and from another compiled function through its slot.
TEST(JitBackends, EveryArgumentArrives) {
    std::string params, sum, args;
    for (int i = 0; i < 16; ++i) {
        params += (i ? ", p" : "p") + std::to_string(i);
        sum += (i ? " + p" : "p") + std::to_string(i) + " * " + std::to_string(i + 1);
        args += (i ? ", " : "") + std::to_string(i);
    }
    MirProgram p = lower_src(
        "fn wide(" + params + ") { " + sum + " }\n"
        "fn pick(a, s, b, t, c, u, d, v, e, w, x, y, z) {\n"
        " if a > e { return z }\n if b > d { return s }\n a + b + c + d + e }\n"
        "fn inner(a, b) { a * b }\n"
        "fn outer(x) { wide(" + args + ") + inner(x, 3) }\n"
        "bind start = do { print(wide(" + args + "),\n"
        " pick(1, \"s\", 2, \"t\", 3, \"u\", 4, \"v\", 5, \"w\", \"x\", \"y\", \"z\"),\n"
        " pick(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13), outer(1)) }");
    JitProgram prog = compile_or_fail(p);
    ASSERT_TRUE(prog.code);
    ASSERT_NE(prog.code->address("wide"), nullptr);
    using Wide = double (*)(double, double, double, double, double, double, double, double, double, double, double,
                            double, double, double, double, double);
    double want = 0;
    for (int i = 0; i < 16; ++i) want += (i + 0.5) * (i + 1);
    auto call_wide = [&] {
        return reinterpret_cast<Wide>(prog.code->address("wide"))(0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5,
                                                                  10.5, 11.5, 12.5, 13.5, 14.5, 15.5);
    };
    EXPECT_EQ(call_wide(), want);

    // Numbers in XMM registers, words (texts and numbers alike: `pick` is
    // called with both) in the six registers and on the stack.
    using Pick = JitWord (*)(double, JitWord, double, JitWord, double, JitWord, double, JitWord, double, JitWord,
                             JitWord, JitWord, JitWord);
    auto pick = [&](double a, double b, double d) {
        const JitWord s = tagged_word(WordTag::Text, 0x1000), z = tagged_word(WordTag::Text, 0x2000);
        return reinterpret_cast<Pick>(prog.code->address("pick"))(a, s, b, kUnitWord, 3, kUnitWord, d, kUnitWord, 5,
                                                                  kUnitWord, kUnitWord, kUnitWord, z);
    };
    EXPECT_EQ(pick(9, 2, 4), tagged_word(WordTag::Text, 0x2000));
    EXPECT_EQ(pick(1, 5, 4), tagged_word(WordTag::Text, 0x1000));
    EXPECT_EQ(pick(1, 2, 4), std::bit_cast<JitWord>(15.0));

    // `outer` reaches `wide` and `inner` through their slots.
    auto outer = reinterpret_cast<double (*)(double)>(prog.code->address("outer"));
    double want_outer = 0;
    for (int i = 0; i < 16; ++i) want_outer += i * (i + 1);
    EXPECT_EQ(outer(2), want_outer + 6);
    EXPECT_EQ(outer(1), want_outer + 3);
    EXPECT_EQ(jit_run_main(prog), EntryOutcome::Finished);
}

}  // namespace
