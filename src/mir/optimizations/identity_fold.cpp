// Identities of arithmetic on one literal or two equal operands, applied
// only where they hold for every value that can reach them: x - 0, x * 1,
// x / 1 and x * 2 = x + x need x to be a proven number (a text would
// convert or fail); x - x, x == x and the like need a finite number (NaN and
// infinities break them), which only a literal proves. x + 0 is never
// rewritten: with a text x it concatenates.

#include "mir/optimizations/facts.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

// Only integer constants: a float 0.0, 1.0 or 2.0 is left to constant
// folding and the other passes.
bool is_int(const MirOperand& o, std::int64_t v) { return o.tag == MirConstant::Int && o.constant.i == v; }
// A zero of either kind: 0 / 0 is NaN, never 1.
bool is_zero(const MirOperand& o) {
    return (o.tag == MirConstant::Int && o.constant.i == 0) || (o.tag == MirConstant::Float && o.constant.f == 0.0);
}

class IdentityFold final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        const NumberFacts facts(f);
        bool changed = false;
        for (auto& b : f.blocks)
            for (auto& s : b.statements) {
                if (s.kind != MirStatementKind::Binary || s.operands.size() != 2) continue;
                std::optional<MirStatement> r = rewrite(s, facts);
                if (!r) continue;
                r->span = s.span;
                s = std::move(*r);
                changed = true;
            }
        return changed;
    }

private:
    static std::optional<MirStatement> rewrite(const MirStatement& s, const NumberFacts& facts) {
        const MirOperand& l = s.operands[0];
        const MirOperand& r = s.operands[1];
        const bool same = l == r;
        const bool finite = same && is_finite_number_constant(l);
        auto use = [&](const MirOperand& o) { return MirStatement::use(s.dest, o); };
        switch (s.bin_op()) {
            case MirBinOp::Sub:
                if (is_int(r, 0) && facts.is_number(l)) return use(l);
                if (finite) return use(MirOperand::integer(0));
                return std::nullopt;
            case MirBinOp::Mul:
                if (is_int(r, 1) && facts.is_number(l)) return use(l);
                if (is_int(l, 1) && facts.is_number(r)) return use(r);
                if (is_int(r, 2) && facts.is_number(l)) return MirStatement::binary(s.dest, MirBinOp::Add, l, l);
                if (is_int(l, 2) && facts.is_number(r)) return MirStatement::binary(s.dest, MirBinOp::Add, r, r);
                return std::nullopt;
            case MirBinOp::Div:
                if (is_int(r, 1) && facts.is_number(l)) return use(l);
                if (finite && !is_zero(l)) return use(MirOperand::integer(1));
                return std::nullopt;
            case MirBinOp::Eq:
            case MirBinOp::Le:
            case MirBinOp::Ge:
                if (finite) return use(MirOperand::boolean(true));
                return std::nullopt;
            case MirBinOp::Ne:
                if (finite) return use(MirOperand::boolean(false));
                return std::nullopt;
            case MirBinOp::Lt:
            case MirBinOp::Gt:
                // No number is less than itself, NaN included.
                if (same && facts.is_number(l)) return use(MirOperand::boolean(false));
                return std::nullopt;
            // Produced only for non-negative integers.
            case MirBinOp::BitAnd:
                if (is_int(r, 0) || is_int(l, 0)) return use(MirOperand::integer(0));
                if (same) return use(l);
                return std::nullopt;
            case MirBinOp::Shl:
            case MirBinOp::Shr:
                if (is_int(r, 0)) return use(l);
                return std::nullopt;
            default: return std::nullopt;
        }
    }
};

}  // namespace

const MirPass& identity_fold_pass() {
    static const IdentityFold pass;
    return pass;
}

}  // namespace tovu::mir
