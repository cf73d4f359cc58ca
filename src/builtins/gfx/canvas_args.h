// Argument conversions shared by the canvas, texture and image built-ins:
// numbers read by position with their defaults, and the narrowing rules of
// the graphics built-ins (single precision; integers truncated toward zero,
// saturating, NaN giving 0).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "gfx/pixels.h"
#include "runtime/args.h"

namespace tovu::runtime {

// Arguments first .. first + N - 1 as numbers, each with its default; the
// first failing conversion ends the read.
template <std::size_t N>
Result<std::array<double, N>> read_numbers(const Args& args, const std::array<double, N>& defs,
                                           std::size_t first = 0) {
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        auto v = arg_number(args, first + i, defs[i]);
        if (!v) return v.take_flow();
        out[i] = v.value();
    }
    return out;
}

inline float f32(double v) { return static_cast<float>(v); }

// Arguments first .. first + N - 1 narrowed to single precision, each with
// its default; the first failing conversion ends the read.
template <std::size_t N>
Result<std::array<float, N>> read_floats(const Args& args, const std::array<double, N>& defs,
                                         std::size_t first = 0) {
    auto v = read_numbers<N>(args, defs, first);
    if (!v) return v.take_flow();
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = f32(v.value()[i]);
    return out;
}
inline int32_t i32(double v) { return gfx::sat_i32(v); }

inline uint32_t u32(double v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(v);
}

inline uint64_t u64(double v) {
    if (!(v > 0)) return 0;
    if (v >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(v);
}

inline int64_t i64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

}  // namespace tovu::runtime
