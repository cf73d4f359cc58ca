// The second body of a looping function for parameters that are numbers
// (mir_split_number_params after the lowering of level 0): table rows of a
// program, the function looked at and the parameters the proof of numbers
// knows already, which parameters the entry tests, and that the second
// body starts from a copy `p - 0` of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "mir/optimizations/passes.h"
#include "mir_builders.h"

namespace {

using namespace tovu::mir;

struct NumberParamsCase {
    std::string name;
    std::string source;
    std::string fname;
    std::vector<LocalId> tested;  // the parameters the entry tests
    std::vector<LocalId> proved = {};  // parameters every call hands a number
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
    MirProgram p = lower_reached_and_optimize(parsed.items, 0);
    std::set<std::string> taken;
    for (const auto& item : parsed.items)
        if (const auto* fn = std::get_if<tovu::lang::FnItem>(&item.node)) taken.insert(fn->name);
    mir_split_number_params(p.functions, taken, [&](const MirFunction& g, LocalId l) {
        return g.name == c.fname && std::find(c.proved.begin(), c.proved.end(), l) != c.proved.end();
    });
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
    // Two bodies, the entry of the shared copies and tests, and the block
    // of the second body's copies as numbers.
    EXPECT_EQ(f->blocks.size(), 2 * before->blocks.size() + 1 + c.tested.size()) << text;
    EXPECT_EQ(np_occurrences(text, ", 0.0)"), c.tested.size() + 2 * np_occurrences(mir_text(*before), ", 0.0)")) << text;
    // The entry keeps the parameters' copies into their locals and tests
    // the locals that hold the tested ones.
    const std::string entry = text.substr(text.find(" bb0:"), text.find(" bb1:") - text.find(" bb0:"));
    for (LocalId p : c.tested) {
        const std::size_t at = entry.find("copy _" + std::to_string(p) + "\n");
        EXPECT_NE(at, std::string::npos) << entry;
    }
    EXPECT_EQ(np_occurrences(entry, "fn __tovu_counts("), 1u) << entry;
}

const std::string kEntry = "\nbind start = do { print(f([1, 2, 3], 2, 3)) }\n";

const std::vector<NumberParamsCase> kNumberParamsCases = {
    {"arithmetic_in_a_loop",
     "fn f(xs, a, b) {\n bind t = 0\n bind i = 0\n while i < b {\n bind t = t + xs[i] * a - b\n bind i = i + 1\n }\n t\n}" + kEntry,
     "f", {2, 3}},
    {"one_proved_already",
     "fn f(xs, a, b) {\n bind t = 0\n bind i = 0\n while i < b {\n bind t = t + xs[i] * a - b\n bind i = i + 1\n }\n t\n}" + kEntry,
     "f", {2}, {3}},
    {"all_proved_already",
     "fn f(xs, a, b) {\n bind t = 0\n bind i = 0\n while i < b {\n bind t = t + xs[i] * a - b\n bind i = i + 1\n }\n t\n}" + kEntry,
     "f", {}, {2, 3}},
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
    // Order alone, or arithmetic before the loop only.
    {"only_order",
     "fn f(xs, a, b) {\n bind t = 0\n bind i = 0\n while i < b {\n bind t = t + xs[i]\n bind i = i + 1\n }\n t\n}" + kEntry,
     "f", {}},
    {"arithmetic_before_the_loop",
     "fn f(xs, a, b) {\n bind t = 0\n bind i = 0\n bind n = b + 1\n while i < n {\n bind t = t + xs[0]\n bind i = i + 1\n }\n t\n}" +
         kEntry,
     "f", {}},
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
