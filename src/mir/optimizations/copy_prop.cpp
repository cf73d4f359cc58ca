// d = copy s, with d written once: reads of d that the copy dominates read s
// instead, when s cannot change between the copy and the read (s written
// never, or once before the copy on every path). A write inside a loop
// counts as several, and arguments and the return slot are judged like any
// other local.
#include <unordered_map>

#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

struct Candidate {
    LocalId source = 0;
    Place at;
};

class CopyProp final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        if (f.blocks.empty()) return false;
        const WriteCounts counts(f, loop_blocks(f));
        const Dominators dom = compute_dominators(f);

        std::unordered_map<LocalId, Place> single_def;
        for (BlockId b = 0; b < f.blocks.size(); ++b)
            for (std::size_t i = 0; i < f.blocks[b].statements.size(); ++i) {
                const MirStatement& s = f.blocks[b].statements[i];
                if (is_assign(s.kind) && counts.of(s.dest) == 1) single_def[s.dest] = {b, i};
            }

        std::unordered_map<LocalId, Candidate> map;
        for (BlockId b = 0; b < f.blocks.size(); ++b)
            for (std::size_t i = 0; i < f.blocks[b].statements.size(); ++i) {
                const MirStatement& s = f.blocks[b].statements[i];
                if (s.kind != MirStatementKind::Use || s.operands[0].tag != MirOperand::kCopy) continue;
                const LocalId d = s.dest, src = s.operands[0].local;
                if (d == src || counts.of(d) != 1) continue;
                const Place at{b, i};
                if (counts.of(src) == 0) {
                    map[d] = {src, at};
                } else if (counts.of(src) == 1) {
                    auto it = single_def.find(src);
                    if (it != single_def.end() && strictly_dominates(dom, it->second, at)) map[d] = {src, at};
                }
            }
        if (map.empty()) return false;

        bool changed = false;
        auto rewrite = [&](MirOperand& o, Place use) {
            if (o.tag != MirOperand::kCopy) return;
            auto it = map.find(o.local);
            if (it == map.end() || !strictly_dominates(dom, it->second.at, use)) return;
            o.local = it->second.source;
            changed = true;
        };
        for (BlockId b = 0; b < f.blocks.size(); ++b) {
            auto& st = f.blocks[b].statements;
            for (std::size_t i = 0; i < st.size(); ++i) {
                MirStatement& s = st[i];
                if (s.kind == MirStatementKind::Borrow || s.kind == MirStatementKind::BorrowMut ||
                    s.kind == MirStatementKind::InlineAsm)
                    continue;
                // A callee keeps its local: a value that is no function is
                // called by the name of the local that holds it.
                const std::size_t first = s.kind == MirStatementKind::Call ? 1 : 0;
                for (std::size_t k = first; k < s.operands.size(); ++k) rewrite(s.operands[k], {b, i});
            }
            auto& t = f.blocks[b].terminator;
            if (t && t->kind == MirTerminator::Switch) rewrite(t->discr, {b, st.size()});
        }
        return changed;
    }
};

}  // namespace

const MirPass& copy_prop_pass() {
    static const CopyProp pass;
    return pass;
}

}  // namespace tovu::mir
