// Liveness, dominators, natural loops, block copies and the pass manager's
// level rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/parser.h"
#include "mir/liveness.h"
#include "mir/loop_utils.h"
#include "mir/lower.h"
#include "mir/pass_manager.h"

namespace {

using namespace tovu::mir;

// Builds a function from ready-made blocks. Local 0 is the return slot, the parameters come next
// and the added locals last, so with one parameter the first added local is _2. The assignment
// replaces the blocks the constructor made, so block ids are simply positions in the given list.
MirFunction blocks_fn(std::uint64_t params, std::size_t locals, std::vector<MirBlock> blocks) {
    MirFunction f("f", params);
    for (std::size_t k = 0; k < locals; ++k) f.add_local(MirLocalDecl{});
    f.blocks = std::move(blocks);
    return f;
}

MirBlock blk(std::vector<MirStatement> st, MirTerminator t) {
    MirBlock b;
    b.statements = std::move(st);
    b.terminator = std::move(t);
    return b;
}

std::vector<LocalId> ids(const LocalSet& s) { return s.members(); }

TEST(Liveness, ConstantReturnHasNothingLive) {
    MirFunction f = blocks_fn(0, 0, {blk({MirStatement::use(0, MirOperand::number(1))}, MirTerminator::ret())});
    MirLiveness l = mir_liveness(f);
    auto sets = statement_liveness(f, l, 0);
    // There is one set before each statement plus one before the terminator, so one statement
    // gives two. The return does not count as a read of _0, which leaves both sets empty.
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_TRUE(ids(sets[0]).empty());
    EXPECT_TRUE(ids(sets[1]).empty());
}

TEST(Liveness, ReadAndWriteOfOneLocalStaysLive) {
    // _2 = Add(copy _2, copy _1); switch copy _2 -> bb0 (a loop) else bb1
    MirFunction f = blocks_fn(1, 1,
                              {blk({MirStatement::binary(2, MirBinOp::Add, MirOperand::copy(2), MirOperand::copy(1))},
                                   MirTerminator::branch(MirOperand::copy(2), 0, 1)),
                               blk({}, MirTerminator::ret())});
    // The Add reads _2 before writing it, so _2 is live on entry. _1 is still live at the switch,
    // because the edge back to bb0 leads to the Add that reads it again. This takes a fixed point
    // over the loop, not a single backward pass.
    MirLiveness l = mir_liveness(f);
    EXPECT_EQ(ids(l.blocks[0].live_in), (std::vector<LocalId>{1, 2}));
    EXPECT_EQ(ids(l.blocks[0].before_terminator), (std::vector<LocalId>{1, 2}));
    EXPECT_TRUE(ids(l.blocks[1].live_in).empty());
}

TEST(Liveness, BorrowKeepsLocalLiveAndDropKills) {
    MirStatement borrow;
    borrow.kind = MirStatementKind::Borrow;
    borrow.dest = 2;
    borrow.local = 1;
    MirStatement drop;
    drop.kind = MirStatementKind::Drop;
    drop.local = 1;
    // Both switch targets are block 0, so whatever is live on entry flows back to the terminator.
    // The drop has to kill _1 for the last set to stay empty.
    MirFunction f = blocks_fn(0, 2, {blk({drop, borrow}, MirTerminator::branch(MirOperand::boolean(true), 0, 0))});
    MirLiveness l = mir_liveness(f);
    auto sets = statement_liveness(f, l, 0);
    EXPECT_TRUE(ids(sets[0]).empty());  // the drop defines _1
    // Taking a reference to _1 counts as a read of it, so it is live just before the borrow.
    EXPECT_EQ(ids(sets[1]), (std::vector<LocalId>{1}));
    EXPECT_TRUE(ids(sets[2]).empty());  // a switch on a constant reads nothing
}

TEST(Liveness, NoBlocksNoSets) { EXPECT_TRUE(mir_liveness(blocks_fn(0, 0, {})).blocks.empty()); }

TEST(Loops, HeaderBodyLatchExit) {
    // 0 -> 1; 1: switch -> 2 else 3; 2 -> 1; 3 return
    MirFunction f = blocks_fn(1, 0,
                              {blk({}, MirTerminator::go_to(1)), blk({}, MirTerminator::branch(MirOperand::copy(1), 2, 3)),
                               blk({}, MirTerminator::go_to(1)), blk({}, MirTerminator::ret())});
    // Block 1 dominates block 2, so the edge 2 -> 1 is a back edge: 1 is the header and 2 the
    // latch. Exits name the blocks outside the loop that it leaves to, here 3.
    auto loops = find_loops(f);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].header, 1u);
    EXPECT_EQ(loops[0].body, (std::set<BlockId>{1, 2}));
    EXPECT_EQ(loops[0].latches, (std::vector<BlockId>{2}));
    EXPECT_EQ(loops[0].exits, (std::vector<BlockId>{3}));
    Dominators d = compute_dominators(f);
    EXPECT_TRUE(d.dominates(1, 2));
    // The path 0 -> 1 -> 3 avoids block 2.
    EXPECT_FALSE(d.dominates(2, 3));
}

TEST(Loops, SelfLoopEvenWhenUnreachable) {
    // Block 0 returns at once, so nothing reaches block 1, yet its jump to itself must still be
    // reported as a loop.
    MirFunction f = blocks_fn(0, 0, {blk({}, MirTerminator::ret()), blk({}, MirTerminator::go_to(1))});
    auto loops = find_loops(f);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].header, 1u);
    EXPECT_EQ(loops[0].body, (std::set<BlockId>{1}));
}

TEST(Loops, TwoEntryCycleIsNoLoopAndNestedLoopsOrderByLatch) {
    // 0 switch -> 1 else 2; 1 -> 2; 2 -> 1: neither dominates the other.
    MirFunction irreducible =
        blocks_fn(1, 0, {blk({}, MirTerminator::branch(MirOperand::copy(1), 1, 2)), blk({}, MirTerminator::go_to(2)),
                         blk({}, MirTerminator::go_to(1))});
    EXPECT_TRUE(find_loops(irreducible).empty());
    // 0 -> 1 (outer header); 1 -> 2 (inner header); 2 switch -> 2 else 3; 3 switch -> 1 else 4.
    MirFunction nested = blocks_fn(1, 0,
                                   {blk({}, MirTerminator::go_to(1)), blk({}, MirTerminator::go_to(2)),
                                    blk({}, MirTerminator::branch(MirOperand::copy(1), 2, 3)),
                                    blk({}, MirTerminator::branch(MirOperand::copy(1), 1, 4)),
                                    blk({}, MirTerminator::ret())});
    // The inner latch is block 2 and the outer one block 3, so the inner loop comes first. The
    // outer body includes the inner loop's block.
    auto loops = find_loops(nested);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0].header, 2u);
    EXPECT_EQ(loops[0].body, (std::set<BlockId>{2}));
    EXPECT_EQ(loops[1].header, 1u);
    EXPECT_EQ(loops[1].body, (std::set<BlockId>{1, 2, 3}));
}

TEST(Loops, CopyLoopBlocksFormsItsOwnLoop) {
    MirFunction f = blocks_fn(1, 0,
                              {blk({}, MirTerminator::go_to(1)), blk({}, MirTerminator::branch(MirOperand::copy(1), 2, 3)),
                               blk({}, MirTerminator::go_to(1)), blk({}, MirTerminator::ret())});
    // An empty set of blocks copies nothing and gives an empty map.
    EXPECT_TRUE(copy_loop_blocks(f, {}).empty());
    // The map goes from old block id to new one. The copies are appended, taking the count from 4
    // to 6, so existing ids stay valid.
    auto map = copy_loop_blocks(f, {1, 2});
    ASSERT_EQ(f.blocks.size(), 6u);
    // Edges between copied blocks are redirected to the copies, so the new latch jumps to the new
    // header.
    EXPECT_EQ(f.blocks[map[2]].terminator->target, map[1]);
    EXPECT_EQ(f.blocks[map[1]].terminator->targets[0].second, map[2]);
    // An edge that leaves the copied set keeps its old target, so both loops exit to block 3.
    EXPECT_EQ(f.blocks[map[1]].terminator->default_target, 3u);
    // Block 0 still enters the old loop. Linking in the copy is left to the caller.
    EXPECT_EQ(f.blocks[0].terminator->target, 1u);
}

TEST(PassManager, LevelsSelectLists) {
    // The exact count makes this fail when a pass is added to or removed from level 1, so update
    // the number along with the list.
    EXPECT_EQ(mir_pass_manager_new(1).passes.size(), 13u);
    EXPECT_TRUE(mir_pass_manager_new(1).loop_passes.empty());
    EXPECT_FALSE(mir_pass_manager_new(2).loop_passes.empty());
    EXPECT_EQ(mir_pass_manager_default().level, 2);
}

TEST(PassManager, ParseLevel) {
    struct Row {
        const char* text;
        int level;
    };
    // The whole text must be a plain number from 0 to 255. Anything else gives 0 rather than the
    // nearest level: 256 is not clamped to 255, and a sign, a leading space or trailing letters
    // are refused. A null pointer stands for an unset variable.
    for (Row r : {Row{nullptr, 0}, Row{"", 0}, Row{"0", 0}, Row{"3", 3}, Row{"255", 255}, Row{"256", 0},
                  Row{"-1", 0}, Row{" 2", 0}, Row{"2x", 0}})
        EXPECT_EQ(parse_opt_level(r.text), r.level) << (r.text ? r.text : "(unset)");
}

// Parses and lowers a source text at the given level. A parse error is recorded as a failure with
// its message, but the helper still goes on to return a program.
MirProgram lowered(const std::string& src, std::uint8_t level) {
    auto parsed = tovu::lang::tokenize_and_parse(src);
    EXPECT_TRUE(parsed.ok()) << parsed.error.value_or("");
    return lower_and_optimize(parsed.items, level);
}

TEST(PassManager, FoldsConstantArithmeticOfAProgram) {
    // Folding has to go through two bindings: a is 2, b is 2 * 3 = 6, and the result is 6 + 1 = 7,
    // written straight to _0 at level 3.
    const std::string src = "fn f() {\n    bind a = 2\n    bind b = a * 3\n    return b + 1\n}\nbind start = do { print(f()) }\n";
    MirProgram p0 = lowered(src, 0);
    const MirFunction* f0 = p0.find("f");
    MirProgram p3 = lowered(src, 3);
    const MirFunction* f3 = p3.find("f");
    // Both pointers lead into the programs above, which must outlive them, and are checked before
    // use.
    ASSERT_TRUE(f0 && f3);
    EXPECT_LT(f3->statement_count(), f0->statement_count());
    EXPECT_NE(mir_text(*f3).find("_0 = 7"), std::string::npos) << mir_text(*f3);
}

TEST(PassManager, LongFunctionsLeftAsLowered) {
    MirFunction f("f", 0);
    LocalId t = f.add_local(MirLocalDecl{});
    // The <= pushes one statement more than the limit, the smallest function that must be left
    // alone.
    for (std::size_t k = 0; k <= kMaxOptimizedStatements; ++k)
        f.blocks[0].statements.push_back(MirStatement::binary(t, MirBinOp::Add, MirOperand::integer(1), MirOperand::integer(2)));
    // The vector holds a copy of f and the passes change that copy in place, so the checks read
    // fs[0].
    std::vector<MirFunction> fs{f};
    mir_pass_manager_run(mir_pass_manager_new(3), fs);
    EXPECT_EQ(fs[0].statement_count(), kMaxOptimizedStatements + 1);
    // Folding would have turned this into the constant 3, so the unchanged text shows that the
    // function was skipped.
    EXPECT_EQ(mir_text(fs[0].blocks[0].statements[0]), "_1 = Add(1i, 2i)");
}

TEST(Dominators, LongChainAnswersWithoutWalking) {
    // 0 -> 1 -> ... -> n-1, each block a Goto to the next.
    MirFunction f("f", 0);
    // Climbing the dominator tree on each query could cost up to 20000 steps, and the loop below
    // makes 60000 queries.
    const std::size_t n = 20000;
    // Drops the block the constructor made, so that position k in the list is block k of the
    // chain.
    f.blocks.clear();
    for (std::size_t k = 0; k < n; ++k)
        f.blocks.push_back(blk({}, k + 1 < n ? MirTerminator::go_to(k + 1) : MirTerminator::ret()));
    Dominators d = compute_dominators(f);
    std::size_t yes = 0;
    for (std::size_t k = 0; k < n; ++k) yes += d.dominates(0, k) + d.dominates(k, n - 1) + d.dominates(n - 1, k);
    // Block 0 dominates all n blocks, and all n dominate the last one. The last block dominates
    // only itself, which adds 1: 40001 in total.
    EXPECT_EQ(yes, 2 * n + 1);
}

TEST(PassManager, TrivialEntryOnlyTidied) {
    MirFunction m("__main__", 0);
    m.add_local(MirLocalDecl{});
    // _1 holds a known constant and is then passed to print, so propagation at this level would
    // show in the text of the call.
    m.blocks[0].statements.push_back(MirStatement::use(1, MirOperand::number(1)));
    m.blocks[0].statements.push_back(MirStatement::call(1, MirOperand::fn_ref("print"), {MirOperand::copy(1)}));
    std::vector<MirFunction> fs{m};
    mir_pass_manager_run(mir_pass_manager_new(3), fs);
    // Constant propagation would have replaced the argument.
    EXPECT_EQ(mir_text(fs[0].blocks[0].statements[1]), "_1 = call fn print(copy _1)");
}

}  // namespace
