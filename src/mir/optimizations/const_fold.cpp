// Evaluates operations on literal constants at compile time, with the
// run-time meaning: every number runs as an f64, equality has the
// interpreter's tolerance, and an integer operation is folded only when the
// f64 result is the exact result (7 Div 2 is 3.5, never 3; nothing wraps).
#include <cmath>
#include <cstdint>
#include <optional>

#include "mir/optimizations/fold_rules.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

class ConstFold final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        bool changed = false;
        for (auto& b : f.blocks)
            for (auto& s : b.statements) {
                std::optional<MirOperand> r;
                if (s.kind == MirStatementKind::Binary && s.operands.size() == 2)
                    r = fold_binary(s.bin_op(), s.operands[0], s.operands[1]);
                else if (s.kind == MirStatementKind::Unary && s.operands.size() == 1)
                    r = fold_unary(s.un_op(), s.operands[0]);
                if (!r) continue;
                MirStatement u = MirStatement::use(s.dest, std::move(*r));
                u.span = s.span;
                s = std::move(u);
                changed = true;
            }
        return changed;
    }
};

}  // namespace

const MirPass& const_fold_pass() {
    static const ConstFold pass;
    return pass;
}

}  // namespace tovu::mir
