// Trees of && and || over == and != tested only until their truth is
// known: rows of a function whose tree becomes tests, and rows where what
// the tree reads or what reads its values keeps it as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mir/optimizations/passes.h"
#include "mir_builders.h"

namespace short_tests_test {

namespace mb = mir_builders;
using tovu::mir::LocalId;
using tovu::mir::MirBinOp;
using tovu::mir::MirFunction;


// `_1[a] == _2 && _1[b] == _2 && _1[c] == _2` into _d, its temporaries
// from `t` on (t .. t + 7).
std::vector<mb::St> line(LocalId d, LocalId t, double a, double b, double c) {
    return {mb::get(t, mb::c(1), mb::fl(a)),     mb::bin(t + 1, MirBinOp::Eq, mb::c(t), mb::c(2)),
            mb::get(t + 2, mb::c(1), mb::fl(b)), mb::bin(t + 3, MirBinOp::Eq, mb::c(t + 2), mb::c(2)),
            mb::bin(t + 4, MirBinOp::And, mb::c(t + 1), mb::c(t + 3)), mb::get(t + 5, mb::c(1), mb::fl(c)),
            mb::bin(t + 6, MirBinOp::Eq, mb::c(t + 5), mb::c(2)), mb::bin(d, MirBinOp::And, mb::c(t + 4), mb::c(t + 6))};
}

// Two lines or'ed into _20, then `tail` and `term`.
mb::Blk two_lines(double a, std::vector<mb::St> between, std::vector<mb::St> tail, tovu::mir::MirTerminator term) {
    mb::Blk b;
    b.statements = line(10, 3, a, 1, 2);
    b.statements.insert(b.statements.end(), between.begin(), between.end());
    const std::vector<mb::St> second = line(19, 11, 3, 4, 0);
    b.statements.insert(b.statements.end(), second.begin(), second.end());
    b.statements.push_back(mb::bin(20, MirBinOp::Or, mb::c(10), mb::c(19)));
    b.statements.insert(b.statements.end(), tail.begin(), tail.end());
    b.terminator = std::move(term);
    return b;
}

struct ShortCase {
    std::string name;
    std::vector<mb::Blk> blocks;
    std::string expected;  // body() after the pass; empty: as it was
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

class ShortTests : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortTests, TreeBecomesTestsOnlyWhereNothingElseSeesIt) {
    const ShortCase& tc = GetParam();
    MirFunction f = mb::fn(2, 24, tc.blocks);
    const std::string before = mb::body(f);
    const bool changed = tovu::mir::short_tests_pass().run(f);
    EXPECT_EQ(changed, !tc.expected.empty());
    EXPECT_EQ(mb::body(f), tc.expected.empty() ? before : tc.expected);
}

const std::vector<ShortCase> kShortCases = {
    // The item reads run first, in their order, _1[0] read once; the
    // value is true at the first line that holds.
    {"value_set_by_tests",
     {two_lines(0, {}, {mb::use(0, mb::c(20))}, tovu::mir::MirTerminator::ret())},
     "bb0: _3 = copy _1[0.0]; _5 = copy _1[1.0]; _8 = copy _1[2.0]; _11 = copy _1[3.0]; _13 = copy _1[4.0]; "
     "goto bb9 | bb1: _0 = copy _20; return | bb2: _20 = true; goto bb1 | bb3: _20 = false; goto bb1 | "
     "bb4: _17 = Eq(copy _3, copy _2); switch copy _17 [1: bb2, else: bb3] | "
     "bb5: _14 = Eq(copy _13, copy _2); switch copy _14 [1: bb4, else: bb3] | "
     "bb6: _12 = Eq(copy _11, copy _2); switch copy _12 [1: bb5, else: bb3] | "
     "bb7: _9 = Eq(copy _8, copy _2); switch copy _9 [1: bb2, else: bb6] | "
     "bb8: _6 = Eq(copy _5, copy _2); switch copy _6 [1: bb7, else: bb6] | "
     "bb9: _4 = Eq(copy _3, copy _2); switch copy _4 [1: bb8, else: bb6]"},
    // Its one reader a branch: the tests jump where it would.
    {"branch_on_the_value_jumps_from_the_tests",
     {two_lines(0, {}, {}, mb::br(mb::c(20), 1, 2)), {{}}, {{}}},
     "bb0: _3 = copy _1[0.0]; _5 = copy _1[1.0]; _8 = copy _1[2.0]; _11 = copy _1[3.0]; _13 = copy _1[4.0]; "
     "goto bb8 | bb1: return | bb2: return | "
     "bb3: _17 = Eq(copy _3, copy _2); switch copy _17 [1: bb1, else: bb2] | "
     "bb4: _14 = Eq(copy _13, copy _2); switch copy _14 [1: bb3, else: bb2] | "
     "bb5: _12 = Eq(copy _11, copy _2); switch copy _12 [1: bb4, else: bb2] | "
     "bb6: _9 = Eq(copy _8, copy _2); switch copy _9 [1: bb1, else: bb5] | "
     "bb7: _6 = Eq(copy _5, copy _2); switch copy _6 [1: bb6, else: bb5] | "
     "bb8: _4 = Eq(copy _3, copy _2); switch copy _4 [1: bb7, else: bb5]"},
    // The list changed between: the item at the same index is read again.
    {"list_changed_between_is_read_again",
     {two_lines(0, {mb::use(1, mb::c(2))}, {mb::use(0, mb::c(20))}, tovu::mir::MirTerminator::ret())},
     "bb0: _3 = copy _1[0.0]; _5 = copy _1[1.0]; _8 = copy _1[2.0]; _1 = copy _2; _11 = copy _1[3.0]; "
     "_13 = copy _1[4.0]; _16 = copy _1[0.0]; goto bb9 | bb1: _0 = copy _20; return | bb2: _20 = true; goto bb1 | "
     "bb3: _20 = false; goto bb1 | bb4: _17 = Eq(copy _16, copy _2); switch copy _17 [1: bb2, else: bb3] | "
     "bb5: _14 = Eq(copy _13, copy _2); switch copy _14 [1: bb4, else: bb3] | "
     "bb6: _12 = Eq(copy _11, copy _2); switch copy _12 [1: bb5, else: bb3] | "
     "bb7: _9 = Eq(copy _8, copy _2); switch copy _9 [1: bb2, else: bb6] | "
     "bb8: _6 = Eq(copy _5, copy _2); switch copy _6 [1: bb7, else: bb6] | "
     "bb9: _4 = Eq(copy _3, copy _2); switch copy _4 [1: bb8, else: bb6]"},
    // A comparison read _2 before a statement between changes it.
    {"operand_changed_after_a_comparison_stays",
     {two_lines(0, {mb::use(2, mb::fl(1))}, {mb::use(0, mb::c(20))}, tovu::mir::MirTerminator::ret())},
     ""},
    // A value of the tree read outside it.
    {"inner_value_read_elsewhere_stays",
     {two_lines(0, {}, {mb::use(0, mb::c(4))}, tovu::mir::MirTerminator::ret())},
     ""},
    // Three comparisons cost less than their tests.
    {"short_tree_stays",
     {{line(10, 3, 0, 1, 2), tovu::mir::MirTerminator::ret()}},
     ""},
};

INSTANTIATE_TEST_SUITE_P(Passes, ShortTests, ::testing::ValuesIn(kShortCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace short_tests_test
