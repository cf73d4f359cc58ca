// The second body of a looping function for parameters that are numbers
// (lower_for_compiled_code, level 0): table rows of a program and the
// function looked at, which parameters the entry tests, and that the
// second body reads each tested parameter only through its copy `p - 0`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mir_builders.h"

namespace {

using namespace tovu::mir;

struct NumberParamsCase {
    std::string name;
    std::string source;
    std::string fname;
    std::vector<LocalId> tested;  // the parameters the entry tests, in order
};

void PrintTo(const NumberParamsCase& c, std::ostream* os) { *os << c.name; }

std::size_t np_occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class NumberParams : public ::testing::TestWithParam<NumberParamsCase> {};

TEST_P(NumberParams, EntryTestsTheParametersDoneArithmeticOn) {
    const NumberParamsCase& c = GetParam();
    auto parsed = tovu::lang::tokenize_and_parse(c.source);
    ASSERT_TRUE(parsed.ok()) << c.source;
    const MirProgram plain = lower_reached_and_optimize(parsed.items, 0);
    const MirProgram p = lower_for_compiled_code(parsed.items, 0);
    const MirFunction* f = p.find(c.fname);
    const MirFunction* before = plain.find(c.fname);
    ASSERT_TRUE(f && before) << c.source;
    const std::string text = mir_text(*f);
    EXPECT_EQ(np_occurrences(text, "fn __tovu_counts("), c.tested.size() + np_occurrences(mir_text(*before), "fn __tovu_counts("))
        << text;
    if (c.tested.empty()) {
        EXPECT_EQ(text, mir_text(*before));
        return;
    }
    // Two bodies, the entry of tests and the block of copies.
    EXPECT_EQ(f->blocks.size(), 2 * before->blocks.size() + 1 + c.tested.size()) << text;
    for (std::size_t k = 0; k < c.tested.size(); ++k) {
        const std::string p_text = "copy _" + std::to_string(c.tested[k]);
        EXPECT_NE(text.find("fn __tovu_counts(" + p_text + ")"), std::string::npos) << text;
        // Read by the test, by its copy and in the first body only.
        EXPECT_NE(text.find("Sub(" + p_text + ", 0.0)"), std::string::npos) << text;
        EXPECT_EQ(np_occurrences(text, p_text + ")") + np_occurrences(text, p_text + ",") +
                      np_occurrences(text, "move _" + std::to_string(c.tested[k])),
                  2 + np_occurrences(mir_text(*before), p_text + ")") + np_occurrences(mir_text(*before), p_text + ",") +
                      np_occurrences(mir_text(*before), "move _" + std::to_string(c.tested[k])))
            << text;
    }
}

const std::string kEntry = "\nbind start = do { print(f([1, 2, 3], 2, 3)) }\n";

const std::vector<NumberParamsCase> kNumberParamsCases = {
    {"arithmetic_in_a_loop",
     "fn f(xs, a, b) {\n bind t = 0\n bind i = 0\n while i < b {\n bind t = t + xs[i] * a\n bind i = i + 1\n }\n t\n}" + kEntry,
     "f", {2, 3}},
    {"clamp_and_order",
     "fn f(xs, a, b) {\n bind t = 0\n bind i = 0\n while i < 3 {\n bind t = t + xs[clamp(i, 0, a)]\n bind i = i + 1\n }\n t\n}" +
         kEntry,
     "f", {2}},
    {"parameter_assigned_in_the_loop",
     "fn f(xs, a, b) {\n bind a = a\n while a > 0 {\n bind a = a - 1\n }\n a\n}" + kEntry, "f", {2}},
    // Nothing to gain, or no second body to give.
    {"no_loop", "fn f(xs, a, b) {\n a + b + xs[0]\n}" + kEntry, "f", {}},
    // The joins of `if` come before their branches: no loop all the same.
    {"branches_only",
     "fn f(xs, a, b) {\n bind c = if a < 0 { 0 } else if a >= b { b - 1 } else { a }\n xs[c]\n}" + kEntry, "f", {}},
    {"only_equality",
     "fn f(xs, a, b) {\n bind i = 0\n bind n = 0\n while i < 3 {\n if xs[i] == a { bind n = n + 1 }\n bind i = i + 1\n }\n n\n}" +
         kEntry,
     "f", {}},
    {"lists_only",
     "fn f(xs, a, b) {\n bind ys = []\n bind i = 0\n while i < 3 {\n bind ys = list_push(ys, xs[i])\n bind i = i + 1\n }\n ys\n}" +
         kEntry,
     "f", {}},
    {"clamp_of_the_program",
     "fn clamp(v, lo, hi) { v }\nfn f(xs, a, b) {\n bind t = 0\n bind i = 0\n while i < b {\n bind t = t + a\n bind i = i + 1\n }\n t\n}" +
         kEntry,
     "f", {}},
};

INSTANTIATE_TEST_SUITE_P(Rows, NumberParams, ::testing::ValuesIn(kNumberParamsCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
