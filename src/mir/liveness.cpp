/*
 * Computes liveness by walking code backwards. mir_liveness repeats sweeps over the blocks until
 * no live_in changes, and statement_liveness later replays one block from its stored
 * before_terminator set. Both go through apply_statement_backwards, so stored and replayed sets
 * agree as long as the function has not changed in between.
 */
#include "mir/liveness.h"

namespace tovu::mir {

// Merges only the words both sets have, so this set keeps its own size.
bool LocalSet::unite(const LocalSet& o) {
    bool changed = false;
    for (std::size_t i = 0; i < words_.size() && i < o.words_.size(); ++i) {
        std::uint64_t v = words_[i] | o.words_[i];
        changed |= v != words_[i];
        words_[i] = v;
    }
    return changed;
}

// Words missing from o count as empty, so members beyond its range are removed.
void LocalSet::intersect(const LocalSet& o) {
    for (std::size_t i = 0; i < words_.size(); ++i) words_[i] &= i < o.words_.size() ? o.words_[i] : 0;
}

std::vector<LocalId> LocalSet::members() const {
    std::vector<LocalId> out;
    for (std::size_t l = 0; l < size_; ++l)
        if (contains(l)) out.push_back(l);
    return out;
}

void apply_statement_backwards(const MirStatement& s, LocalSet& live) {
    if (auto d = statement_def(s)) live.erase(*d);
    std::vector<LocalId> uses;
    statement_uses(s, uses);
    for (LocalId u : uses) live.insert(u);
}

namespace {

// A block without successors starts from the empty set, and targets outside the function add
// nothing.
LocalSet before_terminator(const MirFunction& f, const MirLiveness& out, BlockId b) {
    LocalSet live(f.local_count());
    const MirBlock& blk = f.blocks[b];
    for (BlockId s : successors(blk))
        if (s < out.blocks.size()) live.unite(out.blocks[s].live_in);
    if (blk.terminator && blk.terminator->kind == MirTerminator::Switch && blk.terminator->discr.reads_local())
        live.insert(blk.terminator->discr.local);
    return live;
}

}  // namespace

MirLiveness mir_liveness(const MirFunction& f) {
    MirLiveness out;
    const std::size_t n = f.local_count();
    out.blocks.assign(f.blocks.size(), BlockLiveness{LocalSet(n), LocalSet(n)});
    bool changed = true;
    while (changed) {
        changed = false;
        // Going down from the last block lets a block use the fresh live_in of higher-numbered
        // successors within the same sweep.
        for (std::size_t i = f.blocks.size(); i-- > 0;) {
            LocalSet live = before_terminator(f, out, i);
            // This need not set changed: the set depends only on successors' live_in, and a change
            // to one of those already forces another sweep.
            if (!(live == out.blocks[i].before_terminator)) out.blocks[i].before_terminator = live;
            const auto& st = f.blocks[i].statements;
            for (std::size_t k = st.size(); k-- > 0;) apply_statement_backwards(st[k], live);
            if (!(live == out.blocks[i].live_in)) {
                out.blocks[i].live_in = std::move(live);
                changed = true;
            }
        }
    }
    return out;
}

std::vector<LocalSet> statement_liveness(const MirFunction& f, const MirLiveness& live, BlockId b) {
    const auto& st = f.blocks[b].statements;
    std::vector<LocalSet> sets(st.size() + 1);
    // With three statements, set 3 is stored first, then 2, 1 and 0 as the walk moves up.
    LocalSet cur = live.blocks[b].before_terminator;
    sets[st.size()] = cur;
    for (std::size_t k = st.size(); k-- > 0;) {
        apply_statement_backwards(st[k], cur);
        sets[k] = cur;
    }
    return sets;
}

}  // namespace tovu::mir
