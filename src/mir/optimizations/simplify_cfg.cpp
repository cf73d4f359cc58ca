// Folds decided switches, merges a block into its only predecessor that
// reaches it by a Goto, and removes blocks unreachable from the entry.
#include <cstdint>
#include <stdexcept>

#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

// Three steps work on the same block list, in an order that matters. Turning decided switches into
// jumps first takes away edges, so the predecessor counts made next can show more blocks with a
// single way in. Merging then leaves emptied blocks behind, and the walk from block 0 finds these
// along with whatever the folded switches cut off. Removal renumbers the survivors, so a BlockId
// held from before a run may name another block afterwards. The result tells whether anything
// changed.
class SimplifyCfg final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        const std::size_t n = f.blocks.size();
        if (n == 0) return false;
        bool changed = false;

        for (auto& b : f.blocks) {
            if (!b.terminator || b.terminator->kind != MirTerminator::Switch) continue;
            MirTerminator& t = *b.terminator;
            std::optional<BlockId> target;
            // With Bool true the key is 1: pairs {0: bb2} and default bb5 give bb5, since no pair
            // names 1.
            if (t.discr.tag == MirConstant::Int || t.discr.tag == MirConstant::Bool) {
                // A decided value takes the first pair that names it; other
                // constants are left to the run-time test.
                const std::int64_t key =
                    t.discr.tag == MirConstant::Int ? t.discr.constant.i : (t.discr.constant.b ? 1 : 0);
                target = t.default_target;
                for (const auto& [value, block] : t.targets)
                    if (value == key) {
                        target = block;
                        break;
                    }
            } else {
                // The operand is unknown here, but its value does not matter when all pairs agree
                // with the default; a switch without pairs counts as such too.
                bool uniform = true;
                for (const auto& p : t.targets) uniform &= p.second == t.default_target;
                if (uniform) target = t.default_target;
            }
            if (!target) continue;
            MirTerminator g = MirTerminator::go_to(*target);
            g.span = t.span;
            t = std::move(g);
            changed = true;
        }
        if (n == 1) return changed;

        std::vector<std::uint32_t> preds(n, 0);
        // The entry is also reached from outside the function, which no edge shows.
        preds[0] = 1;
        for (const auto& b : f.blocks)
            for (BlockId s : successors(b))
                if (s < n) ++preds[s];

        // Merging keeps the counts right, as the absorbed block's outgoing edges pass to its
        // predecessor. One link is taken per block: in bb0 to bb1 to bb2, bb0 absorbs bb1 and now
        // ends in a jump to bb2, which this loop does not follow further.
        for (BlockId l = 0; l < n; ++l) {
            MirBlock& blk = f.blocks[l];
            if (!blk.terminator || blk.terminator->kind != MirTerminator::Goto) continue;
            const BlockId t = blk.terminator->target;
            if (t == 0 || t == l || t >= n || preds[t] != 1) continue;
            MirBlock& from = f.blocks[t];
            for (auto& s : from.statements) blk.statements.push_back(std::move(s));
            from.statements.clear();
            blk.terminator = std::move(from.terminator);
            from.terminator = MirTerminator::unreachable();
            changed = true;
        }

        std::vector<bool> seen(n, false);
        std::vector<BlockId> stack{0};
        seen[0] = true;
        while (!stack.empty()) {
            BlockId b = stack.back();
            stack.pop_back();
            for (BlockId s : successors(f.blocks[b]))
                if (s < n && !seen[s]) {
                    // Marking at the push, not at the pop, puts a block on the stack once even
                    // when several edges lead to it.
                    seen[s] = true;
                    stack.push_back(s);
                }
        }
        std::size_t kept = 0;
        std::vector<BlockId> renumber(n, UINT64_MAX);
        // Survivors keep their order, so the entry stays block 0: with bb1 of four unseen, 0, 2, 3
        // become 0, 1, 2.
        for (BlockId b = 0; b < n; ++b)
            if (seen[b]) renumber[b] = kept++;
        if (kept == n) return changed;
        auto map = [&](BlockId t) {
            if (t >= n || renumber[t] == UINT64_MAX) throw std::logic_error("jump into a removed block");
            return renumber[t];
        };
        std::vector<MirBlock> out;
        out.reserve(kept);
        for (BlockId b = 0; b < n; ++b) {
            if (!seen[b]) continue;
            MirBlock blk = std::move(f.blocks[b]);
            if (blk.terminator) {
                MirTerminator& t = *blk.terminator;
                if (t.kind == MirTerminator::Goto) t.target = map(t.target);
                if (t.kind == MirTerminator::Switch) {
                    for (auto& p : t.targets) p.second = map(p.second);
                    t.default_target = map(t.default_target);
                }
            }
            out.push_back(std::move(blk));
        }
        f.blocks = std::move(out);
        return true;
    }
};

}  // namespace

const MirPass& simplify_cfg_pass() {
    static const SimplifyCfg pass;
    return pass;
}

}  // namespace tovu::mir
