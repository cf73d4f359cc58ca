// The IEEE total order of doubles as a signed key:
// -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace tovu::platform {

inline std::int64_t total_order_key(double d) {
    const std::int64_t bits = std::bit_cast<std::int64_t>(d);
    return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

}  // namespace tovu::platform
