// A function's call of itself in return position becomes a jump to its entry
// block, the arguments passing through fresh temporaries so that an
// argument reading another keeps its old value.
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

// Self-recursion turns into a loop within one frame. Each block ending in Return is matched on its
// last two statements, a call by the function's own name and the copy of its result into local 0.
// Both are replaced by two rounds of assignments and a jump to block 0, so the parameters hold the
// new arguments when the entry runs again.
class TailCall final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        bool changed = false;
        const std::size_t nblocks = f.blocks.size();
        for (BlockId b = 0; b < nblocks; ++b) {
            MirBlock& blk = f.blocks[b];
            auto& st = blk.statements;
            if (!blk.terminator || blk.terminator->kind != MirTerminator::Return || st.size() < 2) continue;
            const MirStatement& ret = st.back();
            const MirStatement& call = st[st.size() - 2];
            if (ret.kind != MirStatementKind::Use || ret.dest != 0 || !ret.operands[0].reads_local()) continue;
            if (call.kind != MirStatementKind::Call || call.dest != ret.operands[0].local) continue;
            if (call.callee().tag != MirConstant::FnRef || call.callee().constant.text != f.name) continue;
            if (call.arg_count() != f.param_count) continue;
            // The span and the operands are copied out first, because ret and call refer to the
            // two statements about to be popped.
            const Span span = ret.span;
            std::vector<MirOperand> args(call.operands.begin() + 1, call.operands.end());
            st.pop_back();
            st.pop_back();
            std::vector<LocalId> temps;
            for (std::size_t i = 0; i < args.size(); ++i)
                temps.push_back(f.add_local(MirLocalDecl{std::nullopt, MirType{}, true, true}));
            // For f(a, b) calling f(b, a), writing the parameters directly would set a to b and
            // then b to the new a; reading both into temporaries first keeps the swap.
            for (std::size_t i = 0; i < args.size(); ++i) {
                MirStatement s = MirStatement::use(temps[i], args[i]);
                s.span = span;
                f.blocks[b].statements.push_back(std::move(s));
            }
            for (std::size_t i = 0; i < args.size(); ++i) {
                // Local 0 is the return value, so parameter i lives in local i + 1.
                MirStatement s = MirStatement::use(i + 1, MirOperand::copy(temps[i]));
                s.span = span;
                f.blocks[b].statements.push_back(std::move(s));
            }
            MirTerminator g = MirTerminator::go_to(0);
            g.span = span;
            f.blocks[b].terminator = std::move(g);
            changed = true;
        }
        return changed;
    }
};

}  // namespace

const MirPass& tail_call_pass() {
    static const TailCall pass;
    return pass;
}

}  // namespace tovu::mir
