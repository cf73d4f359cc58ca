// Jumps to a block that only tests a truth its predecessor has just set:
// the join a copied helper's early returns make (`_26 = false; goto bb10`,
// bb10 nothing but `switch copy _26`). The code generator keeps what it
// knows within a block, not across the jump, so it would test the value
// again at run time; the jump goes to the block the test picks instead.
#include <unordered_map>

#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

// The truth `x` holds at the end of `b`'s statements, set there by a
// constant or by a copy of a local set so before: 1 true, 0 false, -1
// unknown.
int truth_at_end(const MirBlock& b, LocalId x) {
    std::unordered_map<LocalId, bool> known;
    for (const MirStatement& st : b.statements) {
        switch (st.kind) {
            case MirStatementKind::Borrow:
            case MirStatementKind::BorrowMut:
                known.erase(st.dest);
                known.erase(st.local);
                continue;
            case MirStatementKind::StorageLive:
            case MirStatementKind::StorageDead:
            case MirStatementKind::Drop: known.erase(st.local); continue;
            default: break;
        }
        if (!is_assign(st.kind)) continue;
        if (st.kind == MirStatementKind::Use && st.operands.size() == 1) {
            const MirOperand& v = st.operands[0];
            if (v.tag == MirConstant::Bool) {
                known[st.dest] = v.constant.b;
                continue;
            }
            if (v.tag == MirOperand::kCopy)
                if (auto it = known.find(v.local); it != known.end()) {
                    const bool t = it->second;
                    known[st.dest] = t;
                    continue;
                }
        }
        known.erase(st.dest);
    }
    auto it = known.find(x);
    return it == known.end() ? -1 : (it->second ? 1 : 0);
}

}  // namespace

std::size_t mir_thread_decided_jumps(MirFunction& f) {
    std::size_t threaded = 0;
    const std::size_t n = f.blocks.size();
    for (MirBlock& b : f.blocks) {
        if (!b.terminator || b.terminator->kind != MirTerminator::Goto) continue;
        const BlockId j = b.terminator->target;
        if (j >= n) continue;
        const MirBlock& test = f.blocks[j];
        if (&test == &b || !test.statements.empty() || !test.terminator ||
            test.terminator->kind != MirTerminator::Switch || test.terminator->discr.tag != MirOperand::kCopy)
            continue;
        const int truth = truth_at_end(b, test.terminator->discr.local);
        if (truth < 0) continue;
        // As a decided switch folds: the first pair that names the value.
        BlockId to = test.terminator->default_target;
        for (const auto& [value, block] : test.terminator->targets)
            if (value == truth) {
                to = block;
                break;
            }
        b.terminator->target = to;
        ++threaded;
    }
    return threaded;
}

}  // namespace tovu::mir
