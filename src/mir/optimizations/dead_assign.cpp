// Deletes assignments whose destination nothing in the function reads, when
// the operation cannot stop the program (a failing operation is the
// program's output and stays).
#include <unordered_set>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

// Works in two sweeps: the first collects every local that a statement or a switch reads, the
// second drops assignments to the rest. The read set is not updated while deleting, so in a = 1; b
// = a with b unread, one run deletes only b's assignment, and a's goes in a later run.
class DeadAssign final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        // Local 0 counts as read from the start, so assignments to it stay even when no statement
        // reads it.
        std::unordered_set<LocalId> read{0};
        std::vector<LocalId> uses;
        for (const auto& b : f.blocks) {
            for (const auto& s : b.statements) {
                uses.clear();
                statement_uses(s, uses);
                read.insert(uses.begin(), uses.end());
            }
            if (b.terminator && b.terminator->kind == MirTerminator::Switch && b.terminator->discr.reads_local())
                read.insert(b.terminator->discr.local);
        }
        const NumberFacts facts(f);
        bool changed = false;
        for (auto& b : f.blocks) {
            std::size_t keep = 0;
            for (std::size_t i = 0; i < b.statements.size(); ++i) {
                MirStatement& s = b.statements[i];
                const bool kept = !is_assign(s.kind) || s.kind == MirStatementKind::Call ||
                                  s.kind == MirStatementKind::InlineAsm || read.count(s.dest) ||
                                  !cannot_fail(s, facts);
                if (!kept) continue;
                // Kept statements slide down in order: with index 1 of three dropped, statement 2
                // moves to slot 1 and keep ends at 2.
                if (keep != i) b.statements[keep] = std::move(s);
                ++keep;
            }
            if (keep != b.statements.size()) {
                b.statements.resize(keep);
                changed = true;
            }
        }
        return changed;
    }
};

}  // namespace

const MirPass& dead_assign_pass() {
    static const DeadAssign pass;
    return pass;
}

}  // namespace tovu::mir
