// Saturating conversions of f64 numbers to machine integers, shared by every
// area that turns outside numbers (tovu values, model replies, file fields)
// into counts and indices. NaN always becomes 0; values past a limit become
// that limit, so no conversion is ever undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace tovu::platform {

// Truncation toward zero to int64; NaN 0, saturating at both limits.
inline std::int64_t saturate_i64(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (d < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

// Truncation toward zero to uint64; NaN and negatives 0, saturating above.
inline std::uint64_t saturate_u64(double d) {
    if (std::isnan(d) || d <= 0) return 0;
    if (d >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(d);
}

// Truncation toward zero to int32; NaN 0, saturating at both limits.
inline std::int32_t saturate_i32(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(d);
}

// Truncation toward zero to uint32; NaN and negatives 0, saturating above.
inline std::uint32_t saturate_u32(double d) {
    if (std::isnan(d) || d <= 0) return 0;
    if (d >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(d);
}

// Nearest integer with halves away from zero, as int64; NaN 0, saturating.
inline std::int64_t round_i64(double d) { return saturate_i64(std::round(d)); }

}  // namespace tovu::platform
