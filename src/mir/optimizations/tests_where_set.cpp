// A truth tested at a join, where the blocks that jump there have just set
// it: a copied helper's `if i < len(xs) { xs[i] > v } else { false }` ends
// in `_14 = Gt(...); goto bb7` and `_14 = false; goto bb7`, and bb7 does
// nothing but `_15 = copy _14; switch copy _15` for the caller's `while`.
// The code generator fuses a comparison with a switch of it in the same
// block and knows nothing across a jump: at the join the truth is boxed,
// kept and tested again each round. A block that jumps there after setting
// the tested value by a comparison takes the join's copies and its switch,
// so the comparison branches where it is made; one that sets it to a
// constant takes the copies and jumps to the block the test picks. The
// join's statements run on every path as before (they are only copies), so
// every local ends as it did; the join itself goes once nothing reaches it.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

// Joins of more copies than this are left alone: each taker gets them all.
constexpr std::size_t kMaxJoinCopies = 3;

bool is_comparison(const MirStatement& st) {
    if (st.kind != MirStatementKind::Binary) return false;
    switch (st.bin_op()) {
        case MirBinOp::Eq:
        case MirBinOp::Ne:
        case MirBinOp::Lt:
        case MirBinOp::Le:
        case MirBinOp::Gt:
        case MirBinOp::Ge: return true;
        default: return false;
    }
}

// The local the join's switch tests, followed back through its copies to
// the one its takers set; none when the join does anything but copy one
// local to another, or copies over the source after reading it.
std::optional<LocalId> tested_source(const MirBlock& join) {
    if (join.statements.size() > kMaxJoinCopies || !join.terminator ||
        join.terminator->kind != MirTerminator::Switch || join.terminator->discr.tag != MirOperand::kCopy)
        return std::nullopt;
    LocalId x = join.terminator->discr.local;
    for (auto it = join.statements.rbegin(); it != join.statements.rend(); ++it) {
        const MirStatement& st = *it;
        if (st.kind != MirStatementKind::Use || st.operands.size() != 1 ||
            st.operands[0].tag != MirOperand::kCopy)
            return std::nullopt;
        if (st.dest == x) x = st.operands[0].local;
    }
    // A copy that writes the source after the test's chain read it would
    // make the taker's value not the one tested.
    for (const MirStatement& st : join.statements)
        if (st.dest == x) return std::nullopt;
    return x;
}

// The blocks a loop goes back to: the targets of the jumps a walk from the
// entry takes to a block it is still inside. A loop's own test (`while
// going`) stays where the loop has it: taking it into the blocks that go
// round would give the loop a second way in, and the code generator's
// loops are laid out from their heads.
std::vector<bool> loop_heads(const MirFunction& f) {
    const std::size_t n = f.blocks.size();
    std::vector<bool> head(n, false);
    std::vector<std::uint8_t> state(n, 0);  // 0 unseen, 1 on the walk, 2 done
    std::vector<std::pair<BlockId, std::size_t>> walk;
    if (n == 0) return head;
    walk.push_back({0, 0});
    state[0] = 1;
    while (!walk.empty()) {
        auto& [b, next] = walk.back();
        const std::vector<BlockId> succ = successors(f.blocks[b]);
        if (next >= succ.size()) {
            state[b] = 2;
            walk.pop_back();
            continue;
        }
        const BlockId s = succ[next++];
        if (s >= n) continue;
        if (state[s] == 1) head[s] = true;
        else if (state[s] == 0) {
            state[s] = 1;
            walk.push_back({s, 0});
        }
    }
    return head;
}

class TestsWhereSet final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        bool changed = false;
        const std::size_t n = f.blocks.size();
        const std::vector<bool> heads = loop_heads(f);
        for (BlockId p = 0; p < n; ++p) {
            MirBlock& from = f.blocks[p];
            if (!from.terminator || from.terminator->kind != MirTerminator::Goto || from.statements.empty())
                continue;
            const BlockId j = from.terminator->target;
            if (j >= n || j == p || heads[j]) continue;
            const MirBlock& join = f.blocks[j];
            const std::optional<LocalId> x = tested_source(join);
            if (!x) continue;
            const MirStatement& last = from.statements.back();
            if (!is_assign(last.kind) || last.dest != *x) continue;
            std::optional<bool> decided;
            if (last.kind == MirStatementKind::Use && last.operands.size() == 1 &&
                last.operands[0].tag == MirConstant::Bool)
                decided = last.operands[0].constant.b;
            else if (!is_comparison(last))
                continue;
            const MirTerminator test = *join.terminator;
            for (const MirStatement& st : join.statements) from.statements.push_back(st);
            if (decided) {
                // As a decided switch folds: the first pair that names it.
                BlockId to = test.default_target;
                for (const auto& [value, block] : test.targets)
                    if (value == (*decided ? 1 : 0)) {
                        to = block;
                        break;
                    }
                MirTerminator g = MirTerminator::go_to(to);
                g.span = test.span;
                from.terminator = std::move(g);
            } else {
                from.terminator = test;
            }
            changed = true;
        }
        return changed;
    }
};

}  // namespace

const MirPass& tests_where_set_pass() {
    static const TestsWhereSet pass;
    return pass;
}

}  // namespace tovu::mir
