// The loop unroller and the vectoriser: table rows of input MIR, expected
// MIR and changed flag. Most rows are loops that must stay as they are,
// because the rewritten loop would run rounds the original does not, or
// lanes that depend on each other.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mir/optimizations/passes.h"
#include "mir/pass_manager.h"
#include "mir_builders.h"

namespace {

using namespace mir_builders;

// One table row. The pass changes a function in place, so a row holds a builder and not a finished
// function.
struct LoopCase {
    std::string name;
    std::function<MirFunction()> input;
    std::string expected;  // empty: the function is unchanged
    bool changed;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of LoopCase.
// Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

std::string dump(const MirFunction& f) { return body(f); }

// The text is taken before the run, since the pass works on `f` itself. Flag and text are both
// compared: a pass that reports a change it did not make fails, and so does one that changes code
// and returns false.
void check(const LoopCase& lc, const MirPass& pass) {
    MirFunction f = lc.input();
    const std::string before = dump(f);
    const bool changed = pass.run(f);
    EXPECT_EQ(changed, lc.changed);
    EXPECT_EQ(dump(f), lc.expected.empty() ? before : lc.expected);
}

// ---- unroller ----
// Locals: _1 counter, _2 test, _3 .. _6 work. Block 0 starts the counter,
// block 1 tests it, the middle blocks work, the latch steps.
St add(LocalId d, Op a, Op b) { return bin(d, MirBinOp::Add, std::move(a), std::move(b)); }
St lt(LocalId d, Op a, Op b) { return bin(d, MirBinOp::Lt, std::move(a), std::move(b)); }
// The step writes the counter _1, with the integer 1 unless a row passes another operand.
St step(Op by = i(1)) { return add(1, c(1), std::move(by)); }

// bb0 start; bb1 header; bb2 middle; bb3 latch; bb4 exit.
MirFunction counted(Op start, Op bound, std::vector<St> work, std::vector<St> latch = {step()}) {
    // _3 to _6 are read in the work without a first value. That does no harm here, because the
    // function is compared as text and not run.
    return fn(0, 6,
              {{{use(1, std::move(start))}, go(1)},
               {{lt(2, c(1), std::move(bound))}, br(c(2), 2, 4)},
               {std::move(work), go(3)},
               {std::move(latch), go(1)},
               {{}}});
}

// Each statement reads what the one before it wrote, and _3 and _4 carry over from round to round,
// so the order inside each unrolled copy matters.
std::vector<St> three_work() { return {add(3, c(3), c(1)), add(4, c(4), c(3)), use(5, c(4))}; }

class UnrollTable : public ::testing::TestWithParam<LoopCase> {};
TEST_P(UnrollTable, UnrollsOnlyProvenLoops) { check(GetParam(), loop_unroll_pass()); }

// The work stays once in bb2 and is copied three times into the latch, each copy after a step of
// its own; a last step leads back to the test. From 0 to 8 the header sees 0, 4 and 8: the first
// trip works on 0 to 3, the second on 4 to 7, and the third test leaves the loop.
const std::string kUnrolledThree =
    "bb0: _1 = 0i; goto bb1 | bb1: _2 = Lt(copy _1, 8i); switch copy _2 [1: bb2, else: bb4] | "
    "bb2: _3 = Add(copy _3, copy _1); _4 = Add(copy _4, copy _3); _5 = copy _4; goto bb3 | "
    "bb3: _1 = Add(copy _1, 1i); _3 = Add(copy _3, copy _1); _4 = Add(copy _4, copy _3); _5 = copy _4; "
    "_1 = Add(copy _1, 1i); _3 = Add(copy _3, copy _1); _4 = Add(copy _4, copy _3); _5 = copy _4; "
    "_1 = Add(copy _1, 1i); _3 = Add(copy _3, copy _1); _4 = Add(copy _4, copy _3); _5 = copy _4; "
    "_1 = Add(copy _1, 1i); goto bb1 | bb4: return";

// The latch of a one-statement loop after unrolling: three steps each
// followed by the work, then the loop's own step.
const std::string kFourSteps =
    "_1 = Add(copy _1, 1i); _3 = Add(copy _3, copy _1); _1 = Add(copy _1, 1i); _3 = Add(copy _3, copy _1); "
    "_1 = Add(copy _1, 1i); _3 = Add(copy _3, copy _1); _1 = Add(copy _1, 1i); ";

// Keeps whatever separator `s` ends with, so the callers append the next statement or the goto
// directly.
std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
}

// Loops of 8, 4 and 0 rounds unroll, while 7 and 9 stay. The unrolled form tests the counter once
// per four rounds and has no loop for a remainder, so 7 rounds would run as 8. The count has to
// follow from a constant start and bound, which is why a bound in a local or a start from a call
// keeps the loop as it is.
const std::vector<LoopCase> kUnrollCases = {
    {"middle_block_of_three_statements", [] { return counted(i(0), i(8), three_work()); }, kUnrolledThree, true},
    {"work_before_the_header_test",
     [] {
         // Work in the header runs once more than the latch: for a bound of 4 it sees 0, 1, 2, 3
         // and 4. Unrolled, the header does 0, the three copies do 1 to 3, and the header does 4
         // before it leaves, again five times. The copies leave out the test.
         return fn(0, 6,
                   {{{use(1, i(0))}, go(1)},
                    {{add(3, c(3), c(1)), lt(2, c(1), i(4))}, br(c(2), 2, 3)},
                    {{step()}, go(1)},
                    {{}}});
     },
     "bb0: _1 = 0i; goto bb1 | bb1: _3 = Add(copy _3, copy _1); _2 = Lt(copy _1, 4i); "
     "switch copy _2 [1: bb2, else: bb3] | bb2: _1 = Add(copy _1, 1i); _3 = Add(copy _3, copy _1); "
     "_1 = Add(copy _1, 1i); _3 = Add(copy _3, copy _1); _1 = Add(copy _1, 1i); _3 = Add(copy _3, copy _1); "
     "_1 = Add(copy _1, 1i); goto bb1 | bb3: return",
     true},
    // A start and a bound written as floats count the same rounds.
    {"f64_start_and_bound",
     [] { return counted(fl(0), fl(8), {add(3, c(3), c(1))}); },
     "bb0: _1 = 0.0; goto bb1 | bb1: _2 = Lt(copy _1, 8.0); switch copy _2 [1: bb2, else: bb4] | "
     "bb2: _3 = Add(copy _3, copy _1); goto bb3 | bb3: " +
         kFourSteps + "goto bb1 | bb4: return",
     true},
    // Only the integer 1 is a step.
    {"float_step_stays", [] { return counted(fl(0), fl(8), {add(3, c(3), c(1))}, {step(fl(1))}); }, "", false},
    // 0 .. 7.5 runs eight rounds (0 to 7).
    {"fractional_bound_of_eight_rounds", [] { return counted(i(0), fl(7.5), {add(3, c(3), c(1))}); },
     "bb0: _1 = 0i; goto bb1 | bb1: _2 = Lt(copy _1, 7.5); switch copy _2 [1: bb2, else: bb4] | "
     "bb2: _3 = Add(copy _3, copy _1); goto bb3 | bb3: " +
         kFourSteps + "goto bb1 | bb4: return",
     true},
    // The counter never starts below the bound: no round runs either way.
    {"loop_that_never_runs", [] { return counted(i(5), i(2), {add(3, c(3), c(1))}); },
     "bb0: _1 = 5i; goto bb1 | bb1: _2 = Lt(copy _1, 2i); switch copy _2 [1: bb2, else: bb4] | "
     "bb2: _3 = Add(copy _3, copy _1); goto bb3 | bb3: " +
         kFourSteps + "goto bb1 | bb4: return",
     true},
    {"seven_rounds_stay", [] { return counted(i(0), i(7), three_work()); }, "", false},
    {"nine_rounds_stay", [] { return counted(i(-1), i(8), three_work()); }, "", false},
    {"fractional_start_stays", [] { return counted(fl(0.5), i(8), three_work()); }, "", false},
    {"bound_in_a_local_stays", [] { return counted(i(0), c(6), three_work()); }, "", false},
    {"start_from_a_call_stays",
     [] {
         // Block 0 now takes the start from a call, so the number of rounds can't be known,
         // although bound and step are constants.
         MirFunction f = counted(i(0), i(8), three_work());
         f.blocks[0].statements[0] = call(1, "range_start", {});
         return f;
     },
     "", false},
    {"counter_written_in_the_work_stays", [] { return counted(i(0), i(8), {add(3, c(3), c(1)), use(1, i(2))}); },
     "", false},
    {"counter_started_twice_stays",
     [] {
         // This second write stands in the exit block, after the loop, and is still enough to keep
         // the loop: the counter must have one start in the whole function.
         MirFunction f = counted(i(0), i(8), three_work());
         f.blocks[4].statements.push_back(use(1, i(0)));
         return f;
     },
     "", false},
    {"step_of_two_stays", [] { return counted(i(0), i(8), three_work(), {step(i(2))}); }, "", false},
    {"step_written_one_plus_counter_stays",
     [] { return counted(i(0), i(8), three_work(), {add(1, i(1), c(1))}); }, "", false},
    {"two_steps_stay", [] { return counted(i(0), i(8), three_work(), {step(), step()}); }, "", false},
    // Work in the latch would run once per four rounds.
    {"work_in_the_latch_stays",
     [] { return counted(i(0), i(8), three_work(), {add(6, c(6), c(1)), step()}); }, "", false},
    {"call_in_the_body_stays", [] { return counted(i(0), i(8), {call(3, "print", {c(1)})}); }, "", false},
    {"header_at_the_entry_stays",
     [] {
         // The header is block 0 itself, so no block ahead of the loop gives the counter a start
         // to count from.
         return fn(0, 6, {{{lt(2, c(1), i(8))}, br(c(2), 1, 3)}, {{add(3, c(3), c(1))}, go(2)}, {{step()}, go(0)}, {{}}});
     },
     "", false},
    {"second_exit_stays",
     [] {
         MirFunction f = counted(i(0), i(8), three_work());
         // The middle block may now leave for bb4 as well. Straight copies of its work in the
         // latch would run on past a round that should have ended the loop.
         f.blocks[2].terminator = br(c(5), 3, 4);
         return f;
     },
     "", false},
    {"single_block_loop_stays",
     [] { return fn(0, 6, {{{use(1, i(0))}, go(1)}, {{add(3, c(3), c(1)), step()}, br(c(3), 1, 2)}, {{}}}); }, "",
     false},
    {"thirty_statements_unroll",
     [] {
         // 28 work statements, the header's test and the latch's step make 30, the largest loop in
         // this table that is unrolled.
         std::vector<St> work(28, add(3, c(3), c(1)));
         return counted(i(0), i(8), work);
     },
     "bb0: _1 = 0i; goto bb1 | bb1: _2 = Lt(copy _1, 8i); switch copy _2 [1: bb2, else: bb4] | bb2: " +
         repeated("_3 = Add(copy _3, copy _1); ", 28) + "goto bb3 | bb3: " +
         repeated("_1 = Add(copy _1, 1i); " + repeated("_3 = Add(copy _3, copy _1); ", 28), 3) +
         "_1 = Add(copy _1, 1i); goto bb1 | bb4: return",
     true},
    {"thirty_one_statements_stay",
     [] {
         // One work statement more gives 31, and the same loop stays.
         std::vector<St> work(29, add(3, c(3), c(1)));
         return counted(i(0), i(8), work);
     },
     "", false},
    {"seven_blocks_stay",
     [] {
         // header, five middle blocks in a chain, latch
         return fn(0, 6,
                   {{{use(1, i(0))}, go(1)},
                    {{lt(2, c(1), i(8))}, br(c(2), 2, 8)},
                    {{add(3, c(3), c(1))}, go(3)},
                    {{}, go(4)},
                    {{}, go(5)},
                    {{}, go(6)},
                    {{}, go(7)},
                    {{step()}, go(1)},
                    {{}}});
     },
     "", false},
    {"middle_blocks_out_of_order_stay",
     [] {
         // Control goes bb1, bb3, bb2, bb4, so _3 is written before _4 reads it. Copying the
         // middle blocks in the order of their numbers would put the read of _3 ahead of its
         // write.
         return fn(0, 6,
                   {{{use(1, i(0))}, go(1)},
                    {{lt(2, c(1), i(8))}, br(c(2), 3, 5)},
                    {{add(4, c(4), c(3))}, go(4)},
                    {{add(3, c(3), c(1))}, go(2)},
                    {{step()}, go(1)},
                    {{}}});
     },
     "", false},
};

// Makes one test per row and names it after the row, so names must be unique within the table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Unroll, UnrollTable, ::testing::ValuesIn(kUnrollCases),
                         [](const auto& info) { return info.param.name; });

// Shows that one run of the pass unrolls one loop. The function first has both loops on the
// counter _1, which blocks both, and is then edited until each has a counter of its own.
TEST(Unroll, OnlyTheFirstEligibleLoop) {
    // Two counted loops one after the other.
    MirFunction f = fn(0, 6,
                       {{{use(1, i(0))}, go(1)},
                        {{lt(2, c(1), i(4))}, br(c(2), 2, 4)},
                        {{add(3, c(3), c(1))}, go(3)},
                        {{step()}, go(1)},
                        {{use(1, i(0))}, go(5)},
                        {{lt(2, c(1), i(4))}, br(c(2), 6, 8)},
                        {{add(3, c(3), c(1))}, go(7)},
                        {{step()}, go(5)},
                        {{}}});
    // Two starts of one counter: neither loop is proven.
    EXPECT_FALSE(loop_unroll_pass().run(f));
    // These four edits move the second loop to _6: its start, its test, its step and the work that
    // reads the counter. They belong together, since a leftover write of _1 would be a second
    // start for the first loop.
    f.blocks[4].statements[0] = use(6, i(0));
    for (auto& s : f.blocks[5].statements) s.operands[0] = c(6);
    f.blocks[7].statements[0] = add(6, c(6), i(1));
    f.blocks[6].statements[0] = add(3, c(3), c(6));
    EXPECT_TRUE(loop_unroll_pass().run(f));
    // Three pairs of step and work plus the closing step make 7 statements. The second latch still
    // holds its single step, though that loop could be unrolled too.
    EXPECT_EQ(f.blocks[3].statements.size(), 7u);
    EXPECT_EQ(f.blocks[7].statements.size(), 1u);
}

// ---- vectoriser ----
// Arguments: _1 a, _2 b, _3 c, _4 n, _5 k. Declared: _6 i, _7 t0, _8 t1,
// _9 t2, _10 t3, _11 t4.
St load(LocalId d, LocalId base) { return get(d, c(base), c(6)); }
// Like `load`, it always uses the counter _6 as the index, so four rounds in a row touch four
// neighbouring elements.
St store(LocalId base, LocalId v) { return set(c(base), c(6), c(v)); }

MirFunction walk(std::vector<St> work, MirBinOp test = MirBinOp::Lt, Op by = i(1)) {
    // The step goes behind the work in the same block, so bb2 is body and latch in one.
    work.push_back(add(6, c(6), std::move(by)));
    // Five arguments and six declared locals use up _1 to _11, so the locals the pass adds in the
    // expected texts begin at _12.
    return fn(5, 6,
              {{{use(6, i(0))}, go(1)},
               {{bin(7, test, c(6), c(4))}, br(c(7), 2, 3)},
               {std::move(work), go(1)},
               {{}}});
}

// One round of b[i] = a[i] + c[i]. The list stored to is neither of the lists loaded from.
std::vector<St> sum_work() { return {load(8, 1), load(9, 3), add(10, c(8), c(9)), store(2, 10)}; }

class VectorTable : public ::testing::TestWithParam<LoopCase> {};
// `true` asks for the pass that does rewrite loops; with `false` it leaves them alone, as a test
// further down checks.
TEST_P(VectorTable, VectorisesOnlyIndependentLanes) { check(GetParam(), vectorize_pass(true)); }

// In the expected texts bb6 sets _12 to n - 3, so the vector loop runs only while four elements
// are left, and the scalar loop in bb4 and bb5 does the rest. For n = 10 the bound is 7: vector
// rounds start at 0 and 4, then the scalar loop does 8 and 9. For n = 2 the bound is -1 and the
// scalar loop does it all.
const std::vector<LoopCase> kVectorCases = {
    {"sum_of_two_lists",
     [] { return walk(sum_work()); },
     "bb0: _6 = 0i; goto bb6 | bb1: _7 = Lt(copy _6, copy _12); switch copy _7 [1: bb2, else: bb4] | "
     "bb2: _13 = vload(copy _1, copy _6); _14 = vload(copy _3, copy _6); _15 = Add(copy _13, copy _14); "
     "vstore(copy _2, copy _6, copy _15); _6 = Add(copy _6, 4i); goto bb1 | bb3: return | "
     "bb4: _7 = Lt(copy _6, copy _4); switch copy _7 [1: bb5, else: bb3] | "
     "bb5: _8 = copy _1[copy _6]; _9 = copy _3[copy _6]; _10 = Add(copy _8, copy _9); "
     "indexset(copy _2, copy _6, copy _10); _6 = Add(copy _6, 1i); goto bb4 | "
     "bb6: _12 = Sub(copy _4, 3i); goto bb1",
     true},
    {"scalar_operand_is_broadcast_once",
     [] { return walk({load(8, 1), bin(9, MirBinOp::Mul, c(8), c(5)), bin(10, MirBinOp::Div, c(9), c(5)), store(2, 10)}); },
     "bb0: _6 = 0i; goto bb6 | bb1: _7 = Lt(copy _6, copy _12); switch copy _7 [1: bb2, else: bb4] | "
     "bb2: _13 = vload(copy _1, copy _6); _14 = splat(copy _5); _15 = Mul(copy _13, copy _14); "
     "_16 = Div(copy _15, copy _14); vstore(copy _2, copy _6, copy _16); _6 = Add(copy _6, 4i); goto bb1 | "
     "bb3: return | bb4: _7 = Lt(copy _6, copy _4); switch copy _7 [1: bb5, else: bb3] | "
     "bb5: _8 = copy _1[copy _6]; _9 = Mul(copy _8, copy _5); _10 = Div(copy _9, copy _5); "
     "indexset(copy _2, copy _6, copy _10); _6 = Add(copy _6, 1i); goto bb4 | bb6: _12 = Sub(copy _4, 3i); goto bb1",
     true},
    {"multiply_then_add_fuses",
     [] {
         // The product _10 is read by the add alone, so multiply and add become one fma. The
         // scalar loop keeps them as two statements. The vector text goes from _14 to _16 because
         // the product no longer has a statement.
         return walk({load(8, 1), load(9, 3), bin(10, MirBinOp::Mul, c(8), c(9)), add(11, c(10), c(8)), store(2, 11)});
     },
     "bb0: _6 = 0i; goto bb6 | bb1: _7 = Lt(copy _6, copy _12); switch copy _7 [1: bb2, else: bb4] | "
     "bb2: _13 = vload(copy _1, copy _6); _14 = vload(copy _3, copy _6); _16 = fma(copy _13, copy _14, copy _13); "
     "vstore(copy _2, copy _6, copy _16); _6 = Add(copy _6, 4i); goto bb1 | bb3: return | "
     "bb4: _7 = Lt(copy _6, copy _4); switch copy _7 [1: bb5, else: bb3] | bb5: _8 = copy _1[copy _6]; "
     "_9 = copy _3[copy _6]; _10 = Mul(copy _8, copy _9); _11 = Add(copy _10, copy _8); "
     "indexset(copy _2, copy _6, copy _11); _6 = Add(copy _6, 1i); goto bb4 | bb6: _12 = Sub(copy _4, 3i); goto bb1",
     true},
    // A product read again after the add cannot go into the multiply-add.
    {"product_read_twice_stays",
     [] {
         return walk({load(8, 1), load(9, 3), bin(10, MirBinOp::Mul, c(8), c(9)), add(11, c(10), c(8)),
                      add(9, c(10), c(11)), store(2, 9)});
     },
     "", false},
    // Statements that stay scalar would run once per four elements.
    {"float_step_stays", [] { return walk(sum_work(), MirBinOp::Lt, fl(1)); }, "", false},
    {"constant_operand_stays", [] { return walk({load(8, 1), bin(9, MirBinOp::Mul, c(8), fl(2)), store(2, 9)}); }, "",
     false},
    {"less_or_equal_test_stays", [] { return walk(sum_work(), MirBinOp::Le); }, "", false},
    {"step_of_two_stays", [] { return walk(sum_work(), MirBinOp::Lt, i(2)); }, "", false},
    {"no_element_load_stays", [] { return walk({add(10, c(5), c(5)), store(2, 10)}); }, "", false},
    // Lane k + 1 would read what lane k stored.
    {"store_into_a_loaded_list_stays",
     [] { return walk({load(8, 1), add(10, c(8), c(8)), store(1, 10)}); }, "", false},
    {"list_stored_twice_stays",
     [] { return walk({load(8, 1), add(10, c(8), c(8)), store(2, 10), store(2, 8)}); }, "", false},
    {"value_read_after_the_loop_stays",
     [] {
         // The exit block reads _10, which the vector rounds do not write. With n = 8 they cover
         // all elements, the scalar loop runs no round, and _10 would hold no sum.
         MirFunction f = walk(sum_work());
         f.blocks[3].statements.push_back(use(0, c(10)));
         return f;
     },
     "", false},
    {"bound_changed_in_the_loop_stays",
     [] {
         // `sum_work` fills places 0 to 3, so the statement pushed here sits at place 4, ahead of
         // the step that `walk` adds. It holds the place for the write of _4 put in below.
         std::vector<St> w = sum_work();
         w.push_back(use(11, c(4)));
         MirFunction f = walk(w);
         // The bound n is now written inside the loop. The vector loop's limit is worked out once
         // in front of it, so any write of n blocks the rewrite, even this one, which stores the
         // value n already has.
         f.blocks[2].statements[4] = use(4, c(4));
         return f;
     },
     "", false},
    {"loop_holding_a_vector_load_stays",
     [] {
         MirFunction f = walk(sum_work());
         // Marks the first load as a four-lane one, so the loop looks like one that has been
         // vectorised already and must not be widened again.
         f.blocks[2].statements[0].kind = MirStatementKind::VecLoad;
         f.blocks[2].statements[0].lanes = 4;
         return f;
     },
     "", false},
};

INSTANTIATE_TEST_SUITE_P(Vectorize, VectorTable, ::testing::ValuesIn(kVectorCases),
                         [](const auto& info) { return info.param.name; });

// Covers a product with a broadcast operand: for b[i] = a[i] * k + a[i] the splat of _5 goes
// straight into the fma.
TEST(Vectorize, SplatAndFusedForms) {
    MirFunction f = walk({load(8, 1), bin(9, MirBinOp::Mul, c(8), c(5)), add(10, c(9), c(8)), store(2, 10)});
    // ASSERT, because the text compared below has no meaning if the pass left the loop alone.
    ASSERT_TRUE(vectorize_pass(true).run(f));
    // Joins the statements of bb2 only, the vector body; the scalar loop is left out of the
    // comparison.
    const std::string loop = [&] {
        std::string s;
        for (const auto& st : f.blocks[2].statements) s += mir_text(st) + "; ";
        return s;
    }();
    EXPECT_EQ(loop,
              "_13 = vload(copy _1, copy _6); _14 = splat(copy _5); _16 = fma(copy _13, copy _14, copy _13); "
              "vstore(copy _2, copy _6, copy _16); _6 = Add(copy _6, 4i); ");
}

TEST(Vectorize, NothingWithoutVectorLowering) {
    MirFunction f = walk(sum_work());
    const std::string before = dump(f);
    EXPECT_FALSE(vectorize_pass(false).run(f));
    EXPECT_EQ(dump(f), before);
    // The lists the optimiser runs hold the pass that leaves code alone.
    EXPECT_FALSE(kCodeGeneratorsLowerVectors);
    const PassManager pm = mir_pass_manager_new(3);
    // Passes are compared by address, so each accessor must hand out the same object on every
    // call. `at` throws if the list is shorter, which fails the test instead of reading past the
    // end. The places 1 and 2 also fix the order, with the vectoriser ahead of the unroller.
    EXPECT_EQ(pm.loop_passes.at(1), &vectorize_pass(kCodeGeneratorsLowerVectors));
    EXPECT_EQ(pm.loop_passes.at(2), &loop_unroll_pass());
}

}  // namespace
