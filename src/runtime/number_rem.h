// `%` on two numbers, as both roads give it: fmod's value, taken from the
// integer remainder when both operands are whole numbers inside the
// 64-bit range. fmod of two such doubles is exact, so it is that
// remainder; truncating division gives it the dividend's sign, as fmod
// does, and a zero keeps the dividend's sign by hand. The integer path
// matters past 2^53 too: a random generator's `seed * 1103515245 + 12345`
// lands there, and glibc's fmod takes one step per bit the quotient has.
#pragma once

#include <cmath>
#include <cstdint>

namespace tovu::runtime {

inline double number_rem(double a, double b) {
    // Open bounds: -2^63 itself is left to fmod, so the quotient of a
    // division by -1 never overflows.
    constexpr double kWide = 9223372036854775808.0;
    if (a > -kWide && a < kWide && b > -kWide && b < kWide && b != 0) {
        const auto ia = static_cast<std::int64_t>(a), ib = static_cast<std::int64_t>(b);
        if (static_cast<double>(ia) == a && static_cast<double>(ib) == b) {
            const std::int64_t r = ia % ib;
            if (r == 0) return std::signbit(a) ? -0.0 : 0.0;
            return static_cast<double>(r);
        }
    }
    return std::fmod(a, b);
}

}  // namespace tovu::runtime
