// x = a directly followed by x = b (b not reading x): the first assignment
// is never seen and goes, unless it could stop the program.
#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

bool reads(const MirStatement& s, LocalId x) {
    std::vector<LocalId> uses;
    statement_uses(s, uses);
    for (LocalId u : uses)
        if (u == x) return true;
    return false;
}

class SinkStore final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        bool changed = false;
        const NumberFacts facts(f);
        for (auto& b : f.blocks) {
            auto& st = b.statements;
            std::size_t i = 1;
            while (i < st.size()) {
                const MirStatement& e = st[i - 1];
                const MirStatement& nx = st[i];
                const bool drop = is_assign(e.kind) && is_assign(nx.kind) && e.dest == nx.dest &&
                                  !reads(nx, e.dest) && e.kind != MirStatementKind::Call &&
                                  e.kind != MirStatementKind::InlineAsm && cannot_fail(e, facts);
                if (drop) {
                    st.erase(st.begin() + static_cast<std::ptrdiff_t>(i - 1));
                    changed = true;
                } else {
                    ++i;
                }
            }
        }
        return changed;
    }
};

}  // namespace

const MirPass& sink_store_pass() {
    static const SinkStore pass;
    return pass;
}

}  // namespace tovu::mir
