// Which blocks branch on their comparison directly, and what stays as it
// was: one row per shape, with the condition tree and the statements the
// branch takes over.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "jit/branch_fusion.h"

namespace {

using namespace tovu::jit;
using namespace tovu::mir;

using Op = MirOperand;
using St = MirStatement;

Op c(LocalId l) { return Op::copy(l); }
Op fl(double v) { return Op::number(v); }
St bin(LocalId d, MirBinOp op, Op l, Op r) { return St::binary(d, op, std::move(l), std::move(r)); }
St use(LocalId d, Op o) { return St::use(d, std::move(o)); }

// Fills the terminator field by field, so a row can give a switch no pairs, only a zero pair, or a
// pair for 2.
MirTerminator sw(Op cond, std::vector<std::pair<std::int64_t, BlockId>> pairs, BlockId def) {
    MirTerminator t;
    t.kind = MirTerminator::Switch;
    t.discr = std::move(cond);
    t.targets = std::move(pairs);
    t.default_target = def;
    return t;
}

// Block 0 holds `st` and ends in `term`; blocks 1 and 2 return. Locals 1 to
// 3 are arguments, 4 to 20 declared.
MirFunction shape(std::vector<St> st, MirTerminator term) {
    // The name must stay "f", since types() files its facts under it. With local 0 for the result
    // and three arguments, the 17 added locals take numbers 4 to 20.
    MirFunction f("f", 3);
    for (int k = 0; k < 17; ++k) f.add_local(MirLocalDecl{std::nullopt, MirType{}, true, true});
    // Starting from an empty list guarantees that the blocks pushed below get indexes 0, 1 and 2,
    // which the terminators name as targets.
    f.blocks.clear();
    MirBlock b0;
    b0.statements = std::move(st);
    b0.terminator = std::move(term);
    f.blocks.push_back(std::move(b0));
    for (int k = 0; k < 2; ++k) {
        MirBlock r;
        r.terminator = MirTerminator::ret();
        f.blocks.push_back(std::move(r));
    }
    return f;
}

// Locals 1 and 2 (arguments) are proven numbers; local 3 is not.
NumericTypes types() {
    // The row is indexed by local: 0 is no number, 1 and 2 are. Local 3 and the declared locals
    // lie past its end and must count as unproven.
    NumericTypes t;
    t.index["f"] = 0;
    t.numbers = {{0, 1, 1}};
    t.bools = {{}};
    return t;
}

// The input is a function, so each row builds its own MirFunction when its test runs. `skipped`
// lists statement indexes of block 0 in ascending order, because the test sorts the result before
// comparing.
struct FuseCase {
    std::string name;
    std::function<MirFunction()> input;
    std::string condition;  // empty: block 0 is not fused
    std::vector<std::size_t> skipped;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on failure instead
// of the struct's raw bytes.
void PrintTo(const FuseCase& c, std::ostream* os) { *os << c.name; }

class FuseTable : public ::testing::TestWithParam<FuseCase> {};

TEST_P(FuseTable, FusesOnlyWhatItMay) {
    const FuseCase& fc = GetParam();
    const MirFunction f = fc.input();
    const FusedBranches out = jit_branch_fuse(f, types());
    auto it = out.find(0);
    if (fc.condition.empty()) {
        // The streamed text is evaluated only if the check fails, that is, when `it` points at a
        // real entry, so the end iterator is not dereferenced.
        EXPECT_EQ(it, out.end()) << fused_text(it->second.condition);
        return;
    }
    // This must be an ASSERT: the lines below dereference `it`.
    ASSERT_NE(it, out.end());
    EXPECT_EQ(fused_text(it->second.condition), fc.condition);
    // Copying and sorting makes the comparison independent of the container's iteration order.
    std::vector<std::size_t> skipped(it->second.skipped.begin(), it->second.skipped.end());
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped, fc.skipped);
}

MirTerminator two_way(LocalId t) { return MirTerminator::branch(c(t), 1, 2); }

// A chain of `n` Ands over comparisons, the first taking two.
MirFunction and_chain(int n) {
    // Local 4 holds the first comparison; each round then uses two more locals, one for a
    // comparison and one for the And that joins it to the chain so far. Each intermediate local is
    // read exactly once, which fusing needs.
    std::vector<St> st;
    LocalId next = 4;
    LocalId a = next++;
    st.push_back(bin(a, MirBinOp::Lt, c(1), c(2)));
    LocalId acc = a;
    for (int k = 0; k < n; ++k) {
        LocalId cmp = next++;
        st.push_back(bin(cmp, MirBinOp::Lt, c(2), fl(k)));
        LocalId x = next++;
        // The chain nests to the left, so every round pushes the first comparison one level
        // deeper.
        st.push_back(bin(x, MirBinOp::And, c(acc), c(cmp)));
        acc = x;
    }
    // The chain outgrows the locals that shape() declares: for n = 16 the last And is local 36,
    // while shape() stops at 20. The loop below declares the rest.
    MirFunction f = shape(std::move(st), two_way(acc));
    while (f.local_count() <= next) f.add_local(MirLocalDecl{std::nullopt, MirType{}, true, true});
    return f;
}

// Position matters in these rows. An unrelated statement ahead of the comparison is left in place
// and only index 1 is skipped, but one between the comparison and the switch prevents fusing.
const std::vector<FuseCase> kFuseCases = {
    {"comparison_of_numbers", [] { return shape({bin(4, MirBinOp::Lt, c(1), c(2))}, two_way(4)); },
     "(copy _1 < copy _2)", {0}},
    {"comparison_with_a_constant",
     [] { return shape({use(5, fl(1)), bin(4, MirBinOp::Eq, c(1), fl(2))}, two_way(4)); }, "(copy _1 == 2.0)",
     {1}},
    {"comparison_with_a_non_number_stays", [] { return shape({bin(4, MirBinOp::Lt, c(1), c(3))}, two_way(4)); }, "",
     {}},
    {"and_of_two_comparisons",
     [] {
         // Locals 4 and 5 are read only by the And, so the branch takes over all three statements.
         return shape({bin(4, MirBinOp::Lt, c(1), c(2)), bin(5, MirBinOp::Gt, c(2), fl(0)),
                       bin(6, MirBinOp::And, c(4), c(5))},
                      two_way(6));
     },
     "And((copy _1 < copy _2), (copy _2 > 0.0))", {0, 1, 2}},
    // One comparison that cannot fuse leaves the whole block as it was.
    {"and_with_one_unfusable_comparison_stays",
     [] {
         // Local 3 is the unproven one, so statement 0 cannot fuse although statement 1 could. The
         // next row shows local 3 accepted as a direct operand of Or, where no comparison of
         // numbers is involved.
         return shape({bin(4, MirBinOp::Lt, c(1), c(3)), bin(5, MirBinOp::Gt, c(2), fl(0)),
                       bin(6, MirBinOp::Or, c(4), c(5))},
                      two_way(6));
     },
     "", {}},
    {"or_of_values_computed_earlier",
     [] { return shape({bin(4, MirBinOp::Or, c(3), c(1))}, two_way(4)); }, "Or(copy _3, copy _1)", {0}},
    {"copy_of_a_comparison",
     [] { return shape({bin(4, MirBinOp::Le, c(1), c(2)), use(5, c(4))}, two_way(5)); }, "(copy _1 <= copy _2)",
     {0, 1}},
    {"copy_of_an_earlier_value_stays", [] { return shape({use(5, c(3))}, two_way(5)); }, "", {}},
    {"discriminant_read_twice_stays",
     [] { return shape({bin(4, MirBinOp::Lt, c(1), c(2)), use(6, c(4)), use(5, c(4))}, two_way(5)); }, "", {}},
    {"discriminant_assigned_twice_stays",
     [] {
         // The second assignment sits in block 1, so assignments have to be counted over the whole
         // function, not just the branching block.
         MirFunction f = shape({bin(4, MirBinOp::Lt, c(1), c(2))}, two_way(4));
         f.blocks[1].statements.push_back(use(4, fl(1)));
         return f;
     },
     "", {}},
    {"unrelated_assignment_before_the_switch_stays",
     [] { return shape({bin(4, MirBinOp::Lt, c(1), c(2)), use(6, fl(1))}, two_way(4)); }, "", {}},
    {"switch_with_a_pair_of_two_stays",
     [] { return shape({bin(4, MirBinOp::Lt, c(1), c(2))}, sw(c(4), {{1, 1}, {2, 2}}, 2)); }, "", {}},
    {"switch_with_only_zero_pairs_stays",
     [] { return shape({bin(4, MirBinOp::Lt, c(1), c(2))}, sw(c(4), {{0, 1}}, 2)); }, "", {}},
    {"switch_without_pairs_stays", [] { return shape({bin(4, MirBinOp::Lt, c(1), c(2))}, sw(c(4), {}, 2)); }, "", {}},
    {"switch_on_a_constant_stays", [] { return shape({}, sw(Op::boolean(true), {{1, 1}}, 2)); }, "", {}},
    {"block_without_statements_stays", [] { return shape({}, two_way(1)); }, "", {}},
    // Reading a function reference may fail: it stays where it was read.
    {"look_up_in_an_and_stays",
     [] { return shape({bin(4, MirBinOp::And, c(1), Op::fn_ref("g"))}, two_way(4)); }, "", {}},
};

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(BranchFusion, FuseTable, ::testing::ValuesIn(kFuseCases),
                         [](const auto& info) { return info.param.name; });

TEST(BranchFusion, NestingLimit) {
    // With 16 Ands the first two comparisons sit at depth 16 and fuse; with
    // 17 they sit at depth 17 and the block stays.
    const FusedBranches sixteen = jit_branch_fuse(and_chain(16), types());
    // Stops here if block 0 is missing, since at(0) below would throw.
    ASSERT_EQ(sixteen.count(0), 1u);
    // One statement for the first comparison plus two for each of the 16 rounds: all 33 move into
    // the branch.
    EXPECT_EQ(sixteen.at(0).skipped.size(), 1u + 2u * 16u);
    EXPECT_EQ(jit_branch_fuse(and_chain(17), types()).count(0), 0u);
}

}  // namespace
