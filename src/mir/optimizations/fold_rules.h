// Compile-time evaluation with the run-time meaning of the operators. Every
// MIR number (Int or Float) runs as an f64; a result is given only when it
// is exactly what the program computes at run time.
#pragma once

#include <optional>

#include "mir/mir.h"

namespace tovu::mir {

// Nothing when the operation is not folded (operands not both literal
// constants of one kind, a zero divisor, an inexact integer result...).
std::optional<MirOperand> fold_binary(MirBinOp op, const MirOperand& a, const MirOperand& b);
std::optional<MirOperand> fold_unary(MirUnOp op, const MirOperand& a);

// The constant for an f64 result: an Int when it is an integer of at most
// 2^53 in magnitude (and not -0.0), else a Float.
MirOperand number_constant(double v);

// The f64 an Int constant runs as, when the conversion is exact.
std::optional<double> exact_double(std::int64_t v);

}  // namespace tovu::mir
