/*
 * Works out an operator on literal constants from their tags alone, keeping no state between
 * calls. fold_binary hands a pair that shares a tag to the integer, float or truth-value helper,
 * and gives nothing for a mixed pair such as an Int with a Float. The two number helpers try a
 * comparison first and turn to arithmetic only when the operator is none. An empty answer means
 * the operation was not folded, so a caller must test for it.
 */
#include "mir/optimizations/fold_rules.h"

#include <cmath>
#include <cstdint>

namespace tovu::mir {

namespace {

constexpr double kTwo53 = 9007199254740992.0;
// The interpreter's number equality.
constexpr double kEqTolerance = 1e-12;

bool numbers_equal(double a, double b) { return std::fabs(a - b) < kEqTolerance; }

// Eq and Ne alone use the tolerance: for 1 and 1 + 1e-13 both Eq and Lt hold. A NaN on either side
// makes Ne true and the others false.
std::optional<MirOperand> compare(MirBinOp op, double x, double y) {
    switch (op) {
        case MirBinOp::Eq: return MirOperand::boolean(numbers_equal(x, y));
        case MirBinOp::Ne: return MirOperand::boolean(!numbers_equal(x, y));
        case MirBinOp::Lt: return MirOperand::boolean(x < y);
        case MirBinOp::Le: return MirOperand::boolean(x <= y);
        case MirBinOp::Gt: return MirOperand::boolean(x > y);
        case MirBinOp::Ge: return MirOperand::boolean(x >= y);
        default: return std::nullopt;
    }
}

// Integer operands: the f64 result must equal the exact integer result.
std::optional<MirOperand> fold_ints(MirBinOp op, std::int64_t a, std::int64_t b) {
    // Converting first keeps 2^53 + 1 from being compared as the double 2^53.
    auto da = exact_double(a), db = exact_double(b);
    if (!da || !db) return std::nullopt;
    if (auto c = compare(op, *da, *db)) return c;
    using I = __int128;
    // The range test must come before the cast, which is undefined for a double the wide integer
    // cannot hold. For 2^53 + 1 the double sum rounds to 2^53 and passes the range test, but
    // differs from `want`, so nothing is folded.
    auto exact = [](double r, I want) -> std::optional<MirOperand> {
        if (!std::isfinite(r) || std::fabs(r) > kTwo53) return std::nullopt;
        if (static_cast<I>(r) != want) return std::nullopt;
        return number_constant(r);
    };
    switch (op) {
        case MirBinOp::Add: return exact(*da + *db, I(a) + I(b));
        case MirBinOp::Sub: return exact(*da - *db, I(a) - I(b));
        case MirBinOp::Mul: return exact(*da * *db, I(a) * I(b));
        case MirBinOp::Div: {
            if (b == 0) return std::nullopt;
            const double q = *da / *db;
            // fma rounds once, so it exposes what the division lost: 1 / 4 leaves 0 and folds to
            // 0.25, while 1 / 3 leaves a remainder and is refused.
            if (!std::isfinite(q) || std::fma(q, *db, -*da) != 0.0) return std::nullopt;
            return number_constant(q);
        }
        case MirBinOp::Rem:
            if (b == 0) return std::nullopt;
            // fmod is exact and takes the dividend's sign: -7 and 3 give -1, and -6 and 3 give
            // -0.0, which stays a Float.
            return number_constant(std::fmod(*da, *db));
        // Produced only for non-negative integers (strength reduction).
        case MirBinOp::BitAnd:
            if (a < 0 || b < 0) return std::nullopt;
            return number_constant(static_cast<double>(a & b));
        case MirBinOp::Shl:
            // With both operands at most 53 bits of magnitude or shift, the wide shift cannot
            // overflow; `exact` then refuses results above 2^53, such as 3 << 53.
            if (a < 0 || b < 0 || b > 53) return std::nullopt;
            return exact(*da * std::ldexp(1.0, static_cast<int>(b)), I(a) << b);
        case MirBinOp::Shr:
            if (a < 0 || b < 0 || b > 62) return std::nullopt;
            return number_constant(static_cast<double>(a >> b));
        default: return std::nullopt;
    }
}

std::optional<MirOperand> fold_floats(MirBinOp op, double x, double y) {
    if (auto c = compare(op, x, y)) return c;
    switch (op) {
        case MirBinOp::Add: return MirOperand::number(x + y);
        case MirBinOp::Sub: return MirOperand::number(x - y);
        case MirBinOp::Mul: return MirOperand::number(x * y);
        case MirBinOp::Div: return MirOperand::number(x / y);
        default: return std::nullopt;
    }
}

std::optional<MirOperand> fold_bools(MirBinOp op, bool p, bool q) {
    switch (op) {
        case MirBinOp::Eq: return MirOperand::boolean(p == q);
        case MirBinOp::Ne: return MirOperand::boolean(p != q);
        case MirBinOp::And: return MirOperand::boolean(p && q);
        case MirBinOp::Or: return MirOperand::boolean(p || q);
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<double> exact_double(std::int64_t v) {
    // The bound is inclusive, and larger values are refused even where a double could hold them,
    // as with 2^54.
    if (v > (std::int64_t{1} << 53) || v < -(std::int64_t{1} << 53)) return std::nullopt;
    return static_cast<double>(v);
}

MirOperand number_constant(double v) {
    // An Int has no signed zero, so turning -0.0 into 0 would flip the sign of a later division by
    // it.
    if (std::isfinite(v) && std::fabs(v) <= kTwo53 && std::trunc(v) == v && !(v == 0 && std::signbit(v)))
        return MirOperand::integer(static_cast<std::int64_t>(v));
    return MirOperand::number(v);
}

std::optional<MirOperand> fold_binary(MirBinOp op, const MirOperand& a, const MirOperand& b) {
    if (a.tag == MirConstant::Int && b.tag == MirConstant::Int) return fold_ints(op, a.constant.i, b.constant.i);
    if (a.tag == MirConstant::Float && b.tag == MirConstant::Float) return fold_floats(op, a.constant.f, b.constant.f);
    if (a.tag == MirConstant::Bool && b.tag == MirConstant::Bool) return fold_bools(op, a.constant.b, b.constant.b);
    return std::nullopt;
}

std::optional<MirOperand> fold_unary(MirUnOp op, const MirOperand& a) {
    switch (op) {
        // The compiled code negates as 0 - x (so -0 stays 0).
        case MirUnOp::Neg:
            if (a.tag == MirConstant::Int) {
                auto d = exact_double(a.constant.i);
                if (!d) return std::nullopt;
                return number_constant(0.0 - *d);
            }
            if (a.tag == MirConstant::Float) return MirOperand::number(0.0 - a.constant.f);
            return std::nullopt;
        case MirUnOp::Not:
            // Zero alone negates to true, so 5 gives false; a Float operand is left unfolded.
            if (a.tag == MirConstant::Int) return MirOperand::boolean(a.constant.i == 0);
            if (a.tag == MirConstant::Bool) return MirOperand::boolean(!a.constant.b);
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tovu::mir
