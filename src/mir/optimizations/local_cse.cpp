// Inside one block, a repeated Use, Binary or Unary whose operands have not
// changed since the first becomes a copy of the first result. Operators are
// pure functions of their operand values, so the copy is the same value.
#include <vector>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

struct LocalCseEntry {
    MirStatement rhs;
    LocalId value;
    bool fresh = false;  // appended or matched by the statement being visited
};

bool reads_local(const MirStatement& s, LocalId l) {
    for (const auto& o : s.operands)
        if (o.reads_local() && o.local == l) return true;
    return false;
}

class LocalCse final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        bool changed = false;
        std::vector<LocalId> writes;
        for (auto& b : f.blocks) {
            std::vector<LocalCseEntry> avail;
            for (auto& s : b.statements) {
                writes.clear();
                statement_writes(s, writes);
                std::optional<std::size_t> keep;
                if (is_assign(s.kind)) {
                    const bool candidate = (s.kind == MirStatementKind::Use || s.kind == MirStatementKind::Binary ||
                                            s.kind == MirStatementKind::Unary) &&
                                           !reads_name(s);
                    if (candidate) {
                        std::size_t i = 0;
                        while (i < avail.size() && !rvalue_equal(avail[i].rhs, s)) ++i;
                        if (i < avail.size()) {
                            MirStatement u = MirStatement::use(s.dest, MirOperand::copy(avail[i].value));
                            u.span = s.span;
                            if (!rvalue_equal(u, s)) {
                                s = std::move(u);
                                changed = true;
                            }
                            keep = i;
                        } else {
                            avail.push_back({s, s.dest, false});
                            keep = avail.size() - 1;
                        }
                    }
                }
                if (keep) avail[*keep].fresh = true;
                for (LocalId w : writes)
                    std::erase_if(avail, [&](const LocalCseEntry& e) {
                        return reads_local(e.rhs, w) || (e.value == w && !e.fresh);
                    });
                for (auto& e : avail) e.fresh = false;
            }
        }
        return changed;
    }
};

}  // namespace

const MirPass& local_cse_pass() {
    static const LocalCse pass;
    return pass;
}

}  // namespace tovu::mir
