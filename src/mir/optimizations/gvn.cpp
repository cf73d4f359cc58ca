// Value numbering inside a block: a Binary or Unary on stable operands that
// an earlier statement of the block already computed into a local written
// only once becomes a copy of that local. A call empties the table.
#include <algorithm>
#include <vector>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

struct Entry {
    MirStatement op;
    LocalId value;
};

class Gvn final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        if (f.blocks.empty()) return false;
        const WriteCounts counts(f, loop_blocks(f));
        // The arguments and the return slot are stable whatever writes
        // them: the table lives for one block and forgets what a write in
        // the block makes stale.
        auto stable = [&](const MirOperand& o) {
            if (o.reads_local()) return o.local <= f.param_count || counts.of(o.local) == 1;
            return is_plain_constant(o);
        };
        bool changed = false;
        std::vector<LocalId> writes;
        for (auto& b : f.blocks) {
            std::vector<Entry> table;
            for (auto& s : b.statements) {
                if (is_assign(s.kind) &&
                    (s.kind == MirStatementKind::Binary || s.kind == MirStatementKind::Unary)) {
                    bool all_stable = true;
                    for (const auto& o : s.operands) all_stable &= stable(o);
                    if (all_stable) {
                        auto it = std::find_if(table.begin(), table.end(),
                                               [&](const Entry& e) { return rvalue_equal(e.op, s); });
                        if (it != table.end() && it->value != s.dest) {
                            MirStatement u = MirStatement::use(s.dest, MirOperand::copy(it->value));
                            u.span = s.span;
                            s = std::move(u);
                            changed = true;
                        } else if (it == table.end() && counts.of(s.dest) == 1) {
                            table.push_back({s, s.dest});
                        }
                    }
                }
                writes.clear();
                statement_writes(s, writes);
                for (LocalId w : writes)
                    std::erase_if(table, [&](const Entry& e) {
                        for (const auto& o : e.op.operands)
                            if (o.reads_local() && o.local == w) return true;
                        return false;
                    });
                if (s.kind == MirStatementKind::Call) table.clear();
            }
        }
        return changed;
    }
};

}  // namespace

const MirPass& gvn_pass() {
    static const Gvn pass;
    return pass;
}

}  // namespace tovu::mir
