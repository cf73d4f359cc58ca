// Constant operands as value words, decided while compiling: every code
// generator makes the same word for the same constant.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "jit/runtime.h"
#include "jit/word.h"
#include "mir/mir.h"

namespace tovu::jit {

// The number of an Int or Float constant.
inline double constant_double(const mir::MirOperand& o) {
    return o.tag == mir::MirConstant::Int ? static_cast<double>(o.constant.i) : o.constant.f;
}

// Whether `o` is an Int or Float constant naming an index a list may have:
// a whole number from 0 up to 2^53.
inline bool whole_index_constant(const mir::MirOperand& o) {
    if (o.tag != mir::MirConstant::Int && o.tag != mir::MirConstant::Float) return false;
    const double c = constant_double(o);
    return c >= 0 && c < 9007199254740992.0 && c == static_cast<double>(static_cast<std::int64_t>(c));
}

// The word of a constant operand, or none for a function reference (resolved
// when the code runs). Texts, and numbers without a word of their own, become
// constants that live as long as the program.
inline std::optional<JitWord> constant_word(const mir::MirOperand& o, const JitRuntime& rt) {
    switch (o.tag) {
        case mir::MirConstant::Int:
        case mir::MirConstant::Float: {
            const double d = constant_double(o);
            return number_fits_word(d) ? std::bit_cast<JitWord>(d) : rt.constant_number(d);
        }
        case mir::MirConstant::Str: return rt.constant_text(o.constant.text);
        case mir::MirConstant::Bool: return bool_word(o.constant.b);
        case mir::MirConstant::FnRef: return std::nullopt;
        default: return kUnitWord;
    }
}

}  // namespace tovu::jit
