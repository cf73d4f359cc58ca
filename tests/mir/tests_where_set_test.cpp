// A copied helper's truth tested where it is set: rows of a function
// before and after, and rows where the function must stay as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mir/optimizations/passes.h"
#include "mir_builders.h"

namespace tests_where_set_test {

namespace mb = mir_builders;
using tovu::mir::MirBinOp;
using tovu::mir::MirFunction;
using tovu::mir::MirOperand;
using tovu::mir::MirPass;

struct PassCase {
    std::string name;
    std::vector<mb::Blk> blocks;
    std::string expected;  // body() after the pass
    bool changed;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

void check(const MirPass& pass, const PassCase& pc) {
    MirFunction f = mb::fn(2, 6, pc.blocks);
    EXPECT_EQ(pass.run(f), pc.changed);
    EXPECT_EQ(mb::body(f), pc.expected);
}

class TestsWhereSet : public ::testing::TestWithParam<PassCase> {};

TEST_P(TestsWhereSet, TakersTestWhatTheySet) { check(tovu::mir::tests_where_set_pass(), GetParam()); }

// bb3 is the join: `_4 = copy _3; switch copy _4`, as a helper's `if ...
// { xs[i] > v } else { false }` leaves it before the caller's `while`.
const mb::Blk kJoin{{mb::use(4, mb::c(3))}, mb::br(mb::c(4), 1, 2)};
const std::string kJoinText = "bb3: _4 = copy _3; switch copy _4 [1: bb1, else: bb2]";

const std::vector<PassCase> kTakerCases = {
    {"comparison_takes_the_copies_and_the_test",
     {{{mb::bin(3, MirBinOp::Gt, mb::c(1), mb::c(2))}, mb::go(3)}, {{}}, {{}}, kJoin},
     "bb0: _3 = Gt(copy _1, copy _2); _4 = copy _3; switch copy _4 [1: bb1, else: bb2] | bb1: return | bb2: return "
     "| " + kJoinText,
     true},
    {"constant_takes_the_copies_and_jumps_on",
     {{{mb::use(3, MirOperand::boolean(false))}, mb::go(3)}, {{}}, {{}}, kJoin},
     "bb0: _3 = false; _4 = copy _3; goto bb2 | bb1: return | bb2: return | " + kJoinText, true},
    // Both sides of the helper's `if`, the join left with nothing reaching it.
    {"both_arms_of_the_helper",
     {{{}, mb::br(mb::c(1), 4, 5)}, {{}}, {{}}, kJoin,
      {{mb::bin(3, MirBinOp::Le, mb::c(1), mb::c(2))}, mb::go(3)}, {{mb::use(3, MirOperand::boolean(true))}, mb::go(3)}},
     "bb0: switch copy _1 [1: bb4, else: bb5] | bb1: return | bb2: return | " + kJoinText +
         " | bb4: _3 = Le(copy _1, copy _2); _4 = copy _3; switch copy _4 [1: bb1, else: bb2] | bb5: _3 = true; _4 = "
         "copy _3; goto bb1",
     true},
    // The truth set before something else: the test stays at the join.
    {"set_before_the_last_statement_stays",
     {{{mb::bin(3, MirBinOp::Gt, mb::c(1), mb::c(2)), mb::use(5, mb::c(1))}, mb::go(3)}, {{}}, {{}}, kJoin},
     "bb0: _3 = Gt(copy _1, copy _2); _5 = copy _1; goto bb3 | bb1: return | bb2: return | " + kJoinText, false},
    {"arithmetic_stays",
     {{{mb::bin(3, MirBinOp::Add, mb::c(1), mb::c(2))}, mb::go(3)}, {{}}, {{}}, kJoin},
     "bb0: _3 = Add(copy _1, copy _2); goto bb3 | bb1: return | bb2: return | " + kJoinText, false},
    {"join_that_works_something_out_stays",
     {{{mb::bin(3, MirBinOp::Gt, mb::c(1), mb::c(2))}, mb::go(3)}, {{}}, {{}},
      {{mb::bin(4, MirBinOp::Add, mb::c(3), mb::i(1))}, mb::br(mb::c(4), 1, 2)}},
     "bb0: _3 = Gt(copy _1, copy _2); goto bb3 | bb1: return | bb2: return | bb3: _4 = Add(copy _3, 1i); switch "
     "copy _4 [1: bb1, else: bb2]",
     false},
    // The join writes over the local its test was copied from.
    {"join_writing_its_source_stays",
     {{{mb::bin(3, MirBinOp::Gt, mb::c(1), mb::c(2))}, mb::go(3)}, {{}}, {{}},
      {{mb::use(4, mb::c(3)), mb::use(3, mb::c(1))}, mb::br(mb::c(4), 1, 2)}},
     "bb0: _3 = Gt(copy _1, copy _2); goto bb3 | bb1: return | bb2: return | bb3: _4 = copy _3; _3 = copy _1; "
     "switch copy _4 [1: bb1, else: bb2]",
     false},
    // A loop's own test (`while going`): the way in and the way round both
    // set it, and both leave it to the loop's head.
    {"loop_head_stays",
     {{{mb::use(3, MirOperand::boolean(true))}, mb::go(3)}, {{mb::bin(3, MirBinOp::Gt, mb::c(1), mb::c(2))}, mb::go(3)},
      {{}}, kJoin},
     "bb0: _3 = true; goto bb3 | bb1: _3 = Gt(copy _1, copy _2); goto bb3 | bb2: return | " + kJoinText, false},
};

INSTANTIATE_TEST_SUITE_P(Passes, TestsWhereSet, ::testing::ValuesIn(kTakerCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace tests_where_set_test
