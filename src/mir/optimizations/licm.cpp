// Moves computations of unnamed temporaries whose operands do not change in
// a loop into a new preheader block, so they run once per entry into the
// loop. Only operations that cannot fail move: the preheader runs them even
// when the path through the loop that held them would not have.
#include <algorithm>
#include <set>
#include <unordered_map>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

// Takes the loops one by one, gathers the statements that can move, then edits the blocks, and
// stops after the first loop it changes. The gathering only reads, so a loop given up leaves the
// function as it was. That keeps the loops and number facts worked out at the start true for each
// loop tried. The result tells whether anything moved.
class Licm final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        const std::vector<LoopInfo> loops = find_loops(f);
        if (loops.empty()) return false;
        const NumberFacts facts(f);
        std::set<BlockId> processed;
        std::vector<LocalId> w;
        for (const LoopInfo& loop : loops) {
            // Block 0 is skipped as a header: a block appended at the end could not run before it
            // on entry to the function.
            if (loop.header == 0 || !processed.insert(loop.header).second) continue;
            // Writes are counted over the whole function, not just the loop, as a write elsewhere
            // also makes a move change what readers see.
            std::unordered_map<LocalId, unsigned> defs;
            for (const auto& b : f.blocks)
                for (const auto& s : b.statements) {
                    w.clear();
                    statement_writes(s, w);
                    for (LocalId l : w) ++defs[l];
                }
            std::set<LocalId> written;
            for (BlockId b : loop.body)
                for (const auto& s : f.blocks[b].statements) {
                    w.clear();
                    statement_writes(s, w);
                    written.insert(w.begin(), w.end());
                }
            std::set<LocalId> hoisted;
            std::vector<std::pair<BlockId, std::size_t>> hoist;
            bool more = true;
            // Repeats until a round adds nothing, since one move can free another: with `t1 = a +
            // b` and `t2 = t1 * c`, t2 can go once t1 has. So `hoist` lists a statement after
            // those it depends on.
            while (more) {
                more = false;
                for (BlockId b : loop.body) {
                    const auto& st = f.blocks[b].statements;
                    for (std::size_t i = 0; i < st.size(); ++i) {
                        const MirStatement& s = st[i];
                        if (!chosen_kind(s.kind)) continue;
                        const MirLocalDecl* d = f.decl(s.dest);
                        if (!d || d->name || defs[s.dest] != 1 || hoisted.count(s.dest)) continue;
                        bool invariant = true;
                        for (const auto& o : s.operands)
                            invariant &= !o.reads_local() || !written.count(o.local) || hoisted.count(o.local);
                        if (!invariant || !cannot_fail(s, facts)) continue;
                        hoisted.insert(s.dest);
                        hoist.emplace_back(b, i);
                        more = true;
                    }
                }
            }
            if (hoist.empty()) continue;
            const BlockId pre = f.blocks.size();
            MirBlock preheader;
            preheader.terminator = MirTerminator::go_to(loop.header);
            f.blocks.push_back(std::move(preheader));
            bool redirected = false;
            for (BlockId i = 0; i < pre; ++i) {
                // Jumps from inside the loop keep the old header, or the moved statements would
                // run again on each turn.
                if (loop.body.count(i) || !f.blocks[i].terminator) continue;
                MirTerminator& t = *f.blocks[i].terminator;
                auto redirect = [&](BlockId& target) {
                    if (target == loop.header) {
                        target = pre;
                        redirected = true;
                    }
                };
                if (t.kind == MirTerminator::Goto) redirect(t.target);
                if (t.kind == MirTerminator::Switch) {
                    for (auto& p : t.targets) redirect(p.second);
                    redirect(t.default_target);
                }
            }
            // No edge was redirected, so nothing would reach the new block; it is dropped before
            // any statement has moved.
            if (!redirected) {
                f.blocks.pop_back();
                continue;
            }
            // Copied in `hoist` order, and before the erasing below shifts the indexes.
            std::vector<MirStatement> copies;
            for (auto [b, i] : hoist) copies.push_back(f.blocks[b].statements[i]);
            auto order = hoist;
            // Later statements go first within a block: erasing 4 before 1 leaves 1 pointing at
            // the right statement.
            std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first < b.first : a.second > b.second;
            });
            for (auto [b, i] : order) f.blocks[b].statements.erase(f.blocks[b].statements.begin() + static_cast<std::ptrdiff_t>(i));
            f.blocks[pre].statements = std::move(copies);
            return true;
        }
        return false;
    }

private:
    // The kind alone is not enough, as an item read can fail; `run` also asks `cannot_fail`.
    static bool chosen_kind(MirStatementKind k) {
        return k == MirStatementKind::Use || k == MirStatementKind::Binary || k == MirStatementKind::Unary ||
               k == MirStatementKind::IndexGet;
    }
};

}  // namespace

const MirPass& licm_pass() {
    static const Licm pass;
    return pass;
}

}  // namespace tovu::mir
