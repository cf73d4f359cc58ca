// Jumps to a block that only tests a truth the jumping block set: rows of
// a function before and after, and rows where the jump must stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mir/optimizations/passes.h"
#include "mir_builders.h"

namespace thread_jumps_test {

namespace mb = mir_builders;
using tovu::mir::MirBinOp;
using tovu::mir::MirFunction;
using tovu::mir::MirOperand;
using tovu::mir::MirStatementKind;

MirOperand truth(bool b) { return MirOperand::boolean(b); }
tovu::mir::MirStatement borrow_mut(tovu::mir::LocalId d, tovu::mir::LocalId l) {
    tovu::mir::MirStatement st = mb::marker(MirStatementKind::BorrowMut, l);
    st.dest = d;
    return st;
}

struct ThreadCase {
    std::string name;
    std::vector<mb::Blk> blocks;
    std::string expected;  // body() after the pass
    std::size_t threaded;
};

void PrintTo(const ThreadCase& c, std::ostream* os) { *os << c.name; }

class ThreadJumps : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(ThreadJumps, JumpsGoWhereTheTestWouldSend) {
    const ThreadCase& tc = GetParam();
    MirFunction f = mb::fn(1, 3, tc.blocks);
    EXPECT_EQ(tovu::mir::mir_thread_decided_jumps(f), tc.threaded);
    EXPECT_EQ(mb::body(f), tc.expected);
}

// bb3 is the join of a copied helper's early returns: `switch copy _2`.
const std::vector<ThreadCase> kThreadCases = {
    {"false_through_a_copy_goes_to_the_else",
     {{{mb::use(3, truth(false)), mb::use(2, mb::c(3))}, mb::go(3)}, {{}}, {{}}, {{}, mb::br(mb::c(2), 1, 2)}},
     "bb0: _3 = false; _2 = copy _3; goto bb2 | bb1: return | bb2: return | bb3: switch copy _2 [1: bb1, else: bb2]",
     1},
    {"true_goes_to_the_then",
     {{{mb::use(2, truth(true))}, mb::go(3)}, {{}}, {{}}, {{}, mb::br(mb::c(2), 1, 2)}},
     "bb0: _2 = true; goto bb1 | bb1: return | bb2: return | bb3: switch copy _2 [1: bb1, else: bb2]", 1},
    // Set again by something else after the constant: unknown.
    {"value_set_again_stays",
     {{{mb::use(2, truth(true)), mb::bin(2, MirBinOp::Lt, mb::c(1), mb::i(0))}, mb::go(3)}, {{}}, {{}}, {{}, mb::br(mb::c(2), 1, 2)}},
     "bb0: _2 = true; _2 = Lt(copy _1, 0i); goto bb3 | bb1: return | bb2: return | bb3: switch copy _2 [1: bb1, "
     "else: bb2]",
     0},
    // The copied local changed after the copy was made: the copy holds
    // what it held then.
    {"copy_of_a_local_set_before_keeps_its_value",
     {{{mb::use(3, truth(false)), mb::use(2, mb::c(3)), mb::use(3, truth(true))}, mb::go(3)}, {{}}, {{}}, {{}, mb::br(mb::c(2), 1, 2)}},
     "bb0: _3 = false; _2 = copy _3; _3 = true; goto bb2 | bb1: return | bb2: return | bb3: switch copy _2 [1: "
     "bb1, else: bb2]",
     1},
    // The test's block does something of its own first.
    {"block_with_statements_stays",
     {{{mb::use(2, truth(true))}, mb::go(3)}, {{}}, {{}}, {{mb::use(3, mb::c(1))}, mb::br(mb::c(2), 1, 2)}},
     "bb0: _2 = true; goto bb3 | bb1: return | bb2: return | bb3: _3 = copy _1; switch copy _2 [1: bb1, else: bb2]",
     0},
    // A number is left to the run-time test, and so is a value the block
    // did not set.
    {"number_stays",
     {{{mb::use(2, mb::i(1))}, mb::go(3)}, {{}}, {{}}, {{}, mb::br(mb::c(2), 1, 2)}},
     "bb0: _2 = 1i; goto bb3 | bb1: return | bb2: return | bb3: switch copy _2 [1: bb1, else: bb2]", 0},
    {"value_from_before_the_block_stays",
     {{{mb::use(3, truth(true))}, mb::go(3)}, {{}}, {{}}, {{}, mb::br(mb::c(2), 1, 2)}},
     "bb0: _3 = true; goto bb3 | bb1: return | bb2: return | bb3: switch copy _2 [1: bb1, else: bb2]", 0},
    // A borrow may change the value behind the block's back.
    {"borrowed_value_stays",
     {{{mb::use(2, truth(true)), borrow_mut(3, 2)}, mb::go(3)}, {{}}, {{}}, {{}, mb::br(mb::c(2), 1, 2)}},
     "bb0: _2 = true; _3 = &mut _2; goto bb3 | bb1: return | bb2: return | bb3: switch copy _2 [1: bb1, else: bb2]", 0},
};

INSTANTIATE_TEST_SUITE_P(Passes, ThreadJumps, ::testing::ValuesIn(kThreadCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace thread_jumps_test
