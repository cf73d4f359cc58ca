// Rem, Div and Mul by a power of two become mask and shifts only on proven
// non-negative integers, where they mean the same as the f64 operation: a
// mask is the remainder, a right shift the quotient when it divides exactly,
// a left shift the product while it stays exact. The only such proof here
// is an integer literal.
#include <bit>
#include <cstdint>

#include "mir/optimizations/fold_rules.h"
#include "mir/optimizations/passes.h"

namespace tovu::mir {

namespace {

bool power_of_two_at_least(const MirOperand& o, std::int64_t min) {
    return o.tag == MirConstant::Int && o.constant.i >= min && std::has_single_bit(static_cast<std::uint64_t>(o.constant.i));
}

bool non_negative_int(const MirOperand& o) {
    return o.tag == MirConstant::Int && o.constant.i >= 0 && exact_double(o.constant.i).has_value();
}

int log2_of(std::int64_t c) { return std::countr_zero(static_cast<std::uint64_t>(c)); }

class StrengthReduce final : public MirPass {
public:
    bool run(MirFunction& f) const override {
        bool changed = false;
        for (auto& b : f.blocks)
            for (auto& s : b.statements) {
                if (s.kind != MirStatementKind::Binary || s.operands.size() != 2) continue;
                const MirOperand& l = s.operands[0];
                const MirOperand& r = s.operands[1];
                std::optional<MirStatement> out;
                switch (s.bin_op()) {
                    case MirBinOp::Rem:
                        if (power_of_two_at_least(r, 2) && non_negative_int(l))
                            out = MirStatement::binary(s.dest, MirBinOp::BitAnd, l, MirOperand::integer(r.constant.i - 1));
                        break;
                    case MirBinOp::Div:
                        if (power_of_two_at_least(r, 2) && non_negative_int(l) && l.constant.i % r.constant.i == 0)
                            out = MirStatement::binary(s.dest, MirBinOp::Shr, l, MirOperand::integer(log2_of(r.constant.i)));
                        break;
                    case MirBinOp::Mul:
                        if (power_of_two_at_least(r, 3) && non_negative_int(l) &&
                            static_cast<__int128>(l.constant.i) * r.constant.i <= (std::int64_t{1} << 53))
                            out = MirStatement::binary(s.dest, MirBinOp::Shl, l, MirOperand::integer(log2_of(r.constant.i)));
                        break;
                    default: break;
                }
                if (!out) continue;
                out->span = s.span;
                s = std::move(*out);
                changed = true;
            }
        return changed;
    }
};

}  // namespace

const MirPass& strength_reduce_pass() {
    static const StrengthReduce pass;
    return pass;
}

}  // namespace tovu::mir
