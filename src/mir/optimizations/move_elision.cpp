// Marks last uses: a copy of a declared local that is dead after the
// statement becomes a move, so the value can be handed over.
#include "mir/liveness.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

// Both tests must hold: a local with no declaration, or one not marked movable, stays a copy
// whatever its type.
bool candidate(const MirFunction& f, LocalId v) {
    const MirLocalDecl* d = f.decl(v);
    if (!d || !d->movable) return false;
    switch (d->ty.code) {
        case MirType::Str:
        case MirType::Option:
        case MirType::Function:
        case MirType::Any:
        case MirType::Reserved10:
        case MirType::Unknown: return true;
        default: return false;
    }
}

// Operands of the kinds listed here keep their tags, even at a local's last use.
bool examined(MirStatementKind k) {
    switch (k) {
        case MirStatementKind::Borrow:
        case MirStatementKind::BorrowMut:
        case MirStatementKind::InlineAsm:
        case MirStatementKind::StorageLive:
        case MirStatementKind::StorageDead:
        case MirStatementKind::Drop: return false;
        default: return true;
    }
}

class MoveElision final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        // Worked out once for the whole function: the pass rewrites operand tags alone, so the
        // same locals are still read and written at the same places.
        const MirLiveness live = mir_liveness(f);
        bool changed = false;
        for (BlockId b = 0; b < f.blocks.size(); ++b) {
            const std::vector<LocalSet> sets = statement_liveness(f, live, b);
            auto& st = f.blocks[b].statements;
            for (std::size_t k = 0; k < st.size(); ++k) {
                MirStatement& s = st[k];
                // `sets` needs one entry more than the block has statements, since the last
                // statement looks one past its own index.
                const LocalSet& after = sets[k + 1];
                if (!examined(s.kind)) continue;
                if (s.kind == MirStatementKind::Use && s.operands[0].tag == MirOperand::kCopy && after.contains(s.dest))
                    continue;
                for (auto& o : s.operands) {
                    // In `_3 = _3 + _4` with `_3` read later, `_3` is in `after` and stays a copy,
                    // while a movable `_4` read no more becomes a move.
                    if (o.tag != MirOperand::kCopy || after.contains(o.local) || !candidate(f, o.local)) continue;
                    // A second run skips this operand, as its tag is no longer kCopy.
                    o.tag = MirOperand::kMove;
                    changed = true;
                }
            }
        }
        return changed;
    }
};

}  // namespace

const MirPass& move_elision_pass() {
    // Built on the first call and kept until exit, so the returned reference stays valid; the pass
    // has no fields to share between runs.
    static const MoveElision pass;
    return pass;
}

}  // namespace tovu::mir
