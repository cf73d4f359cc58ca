// A helper copied into its caller that ends in `return img[y][x]` leaves
// its answer in the copy's own return slot and then copies that into the
// call's destination (`_45 = copy _59[copy _46]`, `_29 = copy _45`),
// where the helper that ends in the bare expression has its answer go to
// the destination at once. The code generator reads an item where it
// lies only into an operator that reads the item read's own local (the
// sum after the call), so the copy in between made every neighbour of a
// blur read through such a helper a word of its own. The item read, the
// operator or the negation then writes the destination itself, where the
// slot is written there alone and read by that copy alone, the copy comes
// right after it, in the same copied frame, and the worked-out value does
// not read the destination.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "mir/optimizations/passes.h"
#include "mir/pass_manager.h"

namespace tovu::mir {

namespace {

bool foldable_kind(MirStatementKind k) {
    return k == MirStatementKind::IndexGet || k == MirStatementKind::Binary || k == MirStatementKind::Unary;
}

[[gnu::cold]] std::size_t fold_in(MirFunction& f) {
    const LocalId n = f.local_count();
    std::vector<std::uint32_t> defs(n, 0), reads(n, 0);
    std::vector<bool> named(n, false);
    for (const MirBlock& b : f.blocks) {
        if (b.terminator && b.terminator->kind == MirTerminator::Switch && b.terminator->discr.reads_local() &&
            b.terminator->discr.local < n)
            ++reads[b.terminator->discr.local];
        for (const MirStatement& s : b.statements) {
            for (const MirOperand& o : s.operands)
                if (o.reads_local() && o.local < n) ++reads[o.local];
            if (is_assign(s.kind) && s.dest < n) ++defs[s.dest];
            switch (s.kind) {
                case MirStatementKind::Borrow:
                case MirStatementKind::BorrowMut:
                case MirStatementKind::StorageLive:
                case MirStatementKind::StorageDead:
                case MirStatementKind::Drop:
                    if (s.local < n) named[s.local] = true;
                    break;
                default: break;
            }
        }
    }
    std::size_t folded = 0;
    for (MirBlock& b : f.blocks) {
        auto& sts = b.statements;
        for (std::size_t k = 0; k + 1 < sts.size(); ++k) {
            MirStatement& def = sts[k];
            const MirStatement& copy = sts[k + 1];
            if (def.frame == 0 || copy.frame != def.frame || !foldable_kind(def.kind)) continue;
            const LocalId slot = def.dest;
            if (slot <= f.param_count || slot >= n || named[slot] || defs[slot] != 1 || reads[slot] != 1) continue;
            if (copy.kind != MirStatementKind::Use || copy.operands.size() != 1 ||
                copy.operands[0].tag != MirOperand::kCopy || copy.operands[0].local != slot)
                continue;
            const LocalId dest = copy.dest;
            if (dest == slot || dest >= n || named[dest]) continue;
            bool reads_dest = false;
            for (const MirOperand& o : def.operands)
                if (o.reads_local() && o.local == dest) reads_dest = true;
            if (reads_dest) continue;
            def.dest = dest;
            sts.erase(sts.begin() + static_cast<std::ptrdiff_t>(k + 1));
            --reads[slot];
            --defs[slot];
            ++folded;
        }
    }
    return folded;
}

// A copied `if v < lo { lo } else { v }` gives its answer in a local of
// its own on each branch, which the block the branches join copies into
// the call's destination (or into the answer of the `if` around it):
// each branch then writes the destination itself, where every block that
// jumps to the join ends in that local's write and a plain jump, nothing
// else jumps there, and the copy, in the same copied frame, is the
// local's one reading and the join's first statement. Repeated until
// nothing changes, so nested `if`s fold from the outside in.
[[gnu::cold]] std::size_t fold_joins(MirFunction& f) {
    const LocalId n = f.local_count();
    std::size_t folded = 0;
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<std::uint32_t> reads(n, 0), defs(n, 0);
        std::vector<bool> named(n, false);
        std::vector<std::vector<BlockId>> preds(f.blocks.size());
        for (BlockId b = 0; b < f.blocks.size(); ++b) {
            const MirBlock& blk = f.blocks[b];
            if (blk.terminator && blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local() &&
                blk.terminator->discr.local < n)
                ++reads[blk.terminator->discr.local];
            for (BlockId t : successors(blk))
                if (t < preds.size()) preds[t].push_back(b);
            for (const MirStatement& st : blk.statements) {
                for (const MirOperand& o : st.operands)
                    if (o.reads_local() && o.local < n) ++reads[o.local];
                if (is_assign(st.kind) && st.dest < n) ++defs[st.dest];
                switch (st.kind) {
                    case MirStatementKind::Borrow:
                    case MirStatementKind::BorrowMut:
                    case MirStatementKind::StorageLive:
                    case MirStatementKind::StorageDead:
                    case MirStatementKind::Drop:
                        if (st.local < n) named[st.local] = true;
                        break;
                    default: break;
                }
            }
        }
        for (BlockId j = 1; j < f.blocks.size(); ++j) {
            MirBlock& join = f.blocks[j];
            if (join.statements.empty() || preds[j].size() < 2) continue;
            const MirStatement& copy = join.statements.front();
            if (copy.frame == 0 || copy.kind != MirStatementKind::Use || copy.operands.size() != 1 ||
                copy.operands[0].tag != MirOperand::kCopy)
                continue;
            const LocalId answer = copy.operands[0].local, dest = copy.dest;
            if (answer <= f.param_count || answer >= n || dest >= n || dest == answer || named[answer] || named[dest] ||
                reads[answer] != 1 || defs[answer] != preds[j].size())
                continue;
            bool ok = true;
            for (std::size_t i = 0; ok && i < preds[j].size(); ++i) {
                const BlockId p = preds[j][i];
                const MirBlock& from = f.blocks[p];
                // One edge from each block: a block listed twice jumps twice.
                ok = p != j && std::count(preds[j].begin(), preds[j].end(), p) == 1 && from.terminator &&
                     from.terminator->kind == MirTerminator::Goto && !from.statements.empty() &&
                     from.statements.back().dest == answer && is_assign(from.statements.back().kind) &&
                     from.statements.back().frame == copy.frame;
                if (ok)
                    for (const MirOperand& o : from.statements.back().operands)
                        if (o.reads_local() && o.local == dest) ok = false;
            }
            if (!ok) continue;
            for (const BlockId p : preds[j]) f.blocks[p].statements.back().dest = dest;
            join.statements.erase(join.statements.begin());
            ++folded;
            changed = true;
            break;  // the counts are taken again
        }
    }
    return folded;
}

}  // namespace

[[gnu::cold]] std::size_t mir_fold_copied_returns(std::vector<MirFunction>& functions) {
    std::size_t folded = 0;
    for (MirFunction& f : functions)
        if (!f.frames.empty() && f.statement_count() <= kMaxOptimizedStatements) folded += fold_in(f) + fold_joins(f);
    return folded;
}

}  // namespace tovu::mir
