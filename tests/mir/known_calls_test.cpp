// The inliner of known calls (every level of the JIT road's lowering): table
// rows of a program, the function to look at, what must be gone from it and
// what must stay, the rows that stay being those where a copy would change
// what the program prints (a trace, the depth limit, a rebound name) or
// would not pay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/parser.h"
#include "mir/lower.h"
#include "mir/optimizations/passes.h"
#include "mir_builders.h"

namespace {

using namespace tovu::mir;

struct KnownCase {
    std::string name;
    std::string source;
    std::string function;
    std::vector<std::string> gone;
    std::vector<std::string> kept;
    // What the JIT road's whole lowering at level 0 shows besides (after
    // the leaves are copied with their frames): a helper's statements in
    // the frame of the call they stand for, or a call left as it was.
    std::vector<std::string> lowered = {};
};

void PrintTo(const KnownCase& c, std::ostream* os) { *os << c.name; }

class KnownCalls : public ::testing::TestWithParam<KnownCase> {};

TEST_P(KnownCalls, InlinesOnlyWhatCannotShow) {
    const KnownCase& kc = GetParam();
    auto parsed = tovu::lang::tokenize_and_parse(kc.source);
    ASSERT_TRUE(parsed.ok());
    // Level 2's own passes run after the copies and rewrite what stays, so
    // only what went is looked at there.
    for (int level : {0, 2}) {
        const MirProgram p = lower_reached_and_optimize(parsed.items, static_cast<std::uint8_t>(level));
        const MirFunction* f = p.find(kc.function);
        ASSERT_NE(f, nullptr) << kc.function;
        const std::string text = mir_text(*f);
        for (const auto& g : kc.gone) EXPECT_EQ(text.find(g), std::string::npos) << level << ": " << g << "\n" << text;
        if (level != 0) continue;
        // What the known calls leave, before the leaves are copied with
        // their frames (which may then copy a helper this inliner kept).
        MirProgram known = lower_program(parsed.items, false);
        mir_inline_known_calls(known.functions);
        const MirFunction* k = known.find(kc.function);
        ASSERT_NE(k, nullptr) << kc.function;
        const std::string known_text = mir_text(*k);
        for (const auto& kept : kc.kept)
            EXPECT_NE(known_text.find(kept), std::string::npos) << kept << "\n" << known_text;
        for (const auto& shown : kc.lowered) EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    }
}

const char* const kAdder = R"(fn apply(f, x) { f(x) }
fn make_adder(k) { |x| x + k }
)";

const std::vector<KnownCase> kKnownCases = {
    {"closure_through_a_higher_order_call",
     std::string(kAdder) + R"(bind start = do {
    bind add3 = make_adder(3)
    bind total = 0
    bind i = 0
    while i < 10 {
        bind total = apply(add3, total) - 2
        bind i = i + 1
    }
    print(total)
})",
     "__main__",
     {"call fn apply", "call fn make_adder", "call copy", "__tovu_closure"},
     {"Add(copy", "call fn print"}},
    // x - "q" fails: the trace must name apply and the closure.
    {"closure_that_may_fail_stays",
     R"(fn apply(f, x) { f(x) }
bind start = do {
    bind bad = |x| x - "q"
    bind i = 0
    while i < 3 {
        print(apply(bad, i))
        bind i = i + 1
    }
})",
     "__main__", {}, {"call fn apply", "__tovu_closure"}},
    // A text would be joined, or a list fail: only numbers are proven.
    {"argument_of_unknown_type_stays",
     std::string(kAdder) + R"(bind start = do {
    bind add3 = make_adder(3)
    for v in [1, "a", [2]] {
        print(apply(add3, v))
    }
})",
     "__main__", {"call fn make_adder"}, {"call fn apply"}},
    {"closure_local_bound_twice_stays",
     R"(bind start = do {
    bind f = |x| x + 1
    bind i = 0
    while i < 3 {
        print(f(i))
        bind f = |x| x * 2
        bind i = i + 1
    }
})",
     "__main__", {}, {"call copy"}},
    // The name is bound again after the closure was made: the copy reads
    // the value the closure captured.
    {"captured_name_bound_again_is_read_as_made",
     R"(bind start = do {
    bind k = 1
    bind f = |x| x + k
    bind k = 5
    bind i = 0
    while i < 3 {
        print(f(i), k)
        bind i = i + 1
    }
})",
     "__main__", {"call copy", "__tovu_closure"}, {"Add(copy"}},
    {"closure_with_another_argument_count_stays",
     R"(fn apply(f, x) { f(x) }
bind start = do {
    bind two = |a, b| a + b
    bind i = 0
    while i < 2 {
        print(apply(two, i))
        bind i = i + 1
    }
})",
     "__main__", {}, {"call fn apply", "__tovu_closure"}},
    {"closure_reading_a_global_stays",
     R"(bind g = to_number("4")
fn apply(f, x) { f(x) }
bind start = do {
    bind add = |x| x + g
    bind i = 0
    while i < 2 {
        print(apply(add, i))
        bind i = i + 1
    }
})",
     "__main__", {}, {"call fn apply"}},
    // A name bound to a number written out reads as that number.
    {"closure_reading_a_constant_global_is_copied",
     R"(bind g = 4
fn apply(f, x) { f(x) }
bind start = do {
    bind add = |x| x + g
    bind i = 0
    while i < 2 {
        print(apply(add, i))
        bind i = i + 1
    }
})",
     "__main__", {"call fn apply", "__tovu_global_read"}, {"Add(copy", "call fn print"}},
    {"closures_made_by_closures",
     std::string(kAdder) + R"(bind start = do {
    bind add3 = make_adder(3)
    bind twice = |f| |x| f(f(x))
    bind t = twice(add3)
    bind i = 0
    bind s = 0
    while i < 4 {
        bind s = s + t(i)
        bind i = i + 1
    }
    print(s)
})",
     "__main__", {"call copy", "call fn make_adder"}, {"call fn print"}},
    {"helper_in_a_loop_is_copied_one_outside_is_not",
     R"(fn sq(x) { x * x }
fn cube(x) { x * x * x }
bind start = do {
    print(cube(2))
    bind i = 0
    bind s = 0
    while i < 4 {
        bind s = s + sq(i)
        bind i = i + 1
    }
    print(s)
})",
     "__main__", {"call fn sq"}, {"call fn cube(2.0)"}, {"call fn cube(2.0)"}},
    // Two callers whose names do not fit a string's own buffer, the first
    // copied into before the second is looked up by name.
    {"callers_with_long_names",
     R"(fn sq(x) { x * x }
fn first_caller_with_a_long_name(n) {
    bind s = 0
    bind i = 0
    while i < n {
        bind s = s + sq(i)
        bind i = i + 1
    }
    s
}
fn second_caller_with_a_long_name(n) {
    bind s = 0
    bind i = 0
    while i < n {
        bind s = s + first_caller_with_a_long_name(i) + sq(i)
        bind i = i + 1
    }
    s
}
bind start = do {
    print(second_caller_with_a_long_name(4))
})",
     "second_caller_with_a_long_name", {"call fn sq", "call fn first_caller_with_a_long_name"}, {}},
    // A recursive function may run at any depth: a call that disappears
    // there would move the depth limit.
    {"caller_on_a_cycle_keeps_its_calls",
     R"(fn sq(x) { x * x }
fn down(n) {
    bind s = 0
    bind i = 0
    while i < 2 {
        bind s = s + sq(i)
        bind i = i + 1
    }
    if n == 0 { return s }
    down(n - 1) + s
}
bind start = do {
    print(down(3))
})",
     "down", {}, {"call fn sq", "call fn down"}, {"[in sq]"}},
    {"callee_calling_a_built_in_stays",
     R"(fn show(x) { print(x) }
bind start = do {
    bind i = 0
    while i < 2 {
        show(i)
        bind i = i + 1
    }
})",
     "__main__", {}, {"call fn show"}},
};

INSTANTIATE_TEST_SUITE_P(Inliner, KnownCalls, ::testing::ValuesIn(kKnownCases),
                         [](const auto& info) { return info.param.name; });

// The copy of a closure's body reads a local of its own, assigned right
// before the closure is made from the captured local.
TEST(KnownCallsMir, CapturedLocalIsCopiedWhereTheClosureIsMade) {
    using namespace mir_builders;
    MirFunction clo = fn(2, 0, {{{bin(0, MirBinOp::Add, c(1), c(2))}}}, "__closure_0");
    clo.closure = true;
    clo.params = {"x"};
    clo.captures = {"k"};
    // _1 = 1; _2 = closure(_1); _1 = 5; _3 = _2(2)
    MirFunction entry = fn(0, 3,
                           {{{use(1, fl(1)), call(2, "__tovu_closure", {s("__closure_0"), c(1)}), use(1, fl(5)),
                              call_local(3, 2, {fl(2)}), call(3, "print", {c(3), c(2)})}}},
                           "__main__");
    std::vector<MirFunction> fns{entry, clo};
    EXPECT_EQ(mir_inline_known_calls(fns), 1u);
    const std::string text = body(fns[0]);
    EXPECT_NE(text.find("_4 = copy _1; _2 = call fn __tovu_closure(\"__closure_0\", copy _4)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Add(2.0, copy _4)"), std::string::npos) << text;
    EXPECT_EQ(text.find("call copy _2"), std::string::npos) << text;
}

}  // namespace
