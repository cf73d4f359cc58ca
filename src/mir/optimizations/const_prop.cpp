// Puts constants into the operands that read them. Function-wide: a local
// written once, outside every loop, by a constant, is replaced in the reads
// its assignment dominates. Block-local: after x = constant, the following
// assignments of the same block read the constant until x changes. Names
// and function references are looked up when read, so they are never
// propagated.
#include <unordered_map>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

struct Known {
    MirOperand value;
    Place at;
};

class ConstProp final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        if (f.blocks.empty()) return false;
        const WriteCounts counts(f, loop_blocks(f));
        const Dominators dom = compute_dominators(f);
        bool changed = false;

        std::unordered_map<LocalId, Known> wide;
        for (BlockId b = 0; b < f.blocks.size(); ++b)
            for (std::size_t i = 0; i < f.blocks[b].statements.size(); ++i) {
                const MirStatement& s = f.blocks[b].statements[i];
                if (s.kind == MirStatementKind::Use && is_plain_constant(s.operands[0]) && counts.of(s.dest) == 1)
                    wide[s.dest] = {s.operands[0], {b, i}};
            }
        if (!wide.empty()) {
            auto replace = [&](MirOperand& o, Place use) {
                if (!o.reads_local()) return;
                auto it = wide.find(o.local);
                if (it == wide.end() || !strictly_dominates(dom, it->second.at, use)) return;
                o = it->second.value;
                changed = true;
            };
            for (BlockId b = 0; b < f.blocks.size(); ++b) {
                auto& st = f.blocks[b].statements;
                for (std::size_t i = 0; i < st.size(); ++i)
                    if (carries_reads(st[i])) {
                        for (std::size_t k = first_operand(st[i]); k < st[i].operands.size(); ++k)
                            replace(st[i].operands[k], {b, i});
                    }
                auto& t = f.blocks[b].terminator;
                if (t && t->kind == MirTerminator::Switch) replace(t->discr, {b, st.size()});
            }
        }

        std::vector<LocalId> writes;
        for (auto& blk : f.blocks) {
            std::unordered_map<LocalId, MirOperand> known;
            for (auto& s : blk.statements) {
                if (is_assign(s.kind) && carries_reads(s)) {
                    for (std::size_t k = first_operand(s); k < s.operands.size(); ++k) {
                        MirOperand& o = s.operands[k];
                        if (!o.reads_local()) continue;
                        auto it = known.find(o.local);
                        if (it == known.end()) continue;
                        o = it->second;
                        changed = true;
                    }
                }
                writes.clear();
                statement_writes(s, writes);
                for (LocalId w : writes) known.erase(w);
                if (s.kind == MirStatementKind::Use && is_plain_constant(s.operands[0]))
                    known[s.dest] = s.operands[0];
            }
        }
        return changed;
    }

private:
    // A callee stays a local: calling a constant is a call by name.
    static std::size_t first_operand(const MirStatement& s) { return s.kind == MirStatementKind::Call ? 1 : 0; }
    static bool carries_reads(const MirStatement& s) {
        switch (s.kind) {
            case MirStatementKind::Borrow:
            case MirStatementKind::BorrowMut:
            case MirStatementKind::InlineAsm:
            case MirStatementKind::StorageLive:
            case MirStatementKind::StorageDead:
            case MirStatementKind::Drop: return false;
            default: return true;
        }
    }
};

}  // namespace

const MirPass& const_prop_pass() {
    static const ConstProp pass;
    return pass;
}

}  // namespace tovu::mir
