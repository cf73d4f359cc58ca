#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "runtime/number_rem.h"

namespace {

// The same double, bit for bit: a zero's sign and NaN's presence count.
bool same_double(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
}

}  // namespace

// `%` answers fmod's value whichever path it takes. The operands reach
// past 2^53 (where every double is whole) to the ends of the 64-bit range
// and beyond it, with zeros of both signs, a divisor of -1 under the
// smallest 64-bit dividend, and the non-whole and non-finite values that
// only fmod takes.
TEST(NumberRem, EqualsFmodOnEveryPath) {
    const double two53 = 9007199254740992.0, two63 = 9223372036854775808.0;
    const double inf = INFINITY;
    const double values[] = {0.0,          -0.0,          1.0,          -1.0,        2.0,         3.0,
                             -7.0,         7.5,           -0.5,         2147483647.0, 2147483648.0, -2147483648.0,
                             4294967296.0, two53 - 1,     two53,        two53 + 2,    -two53,       two53 * 3,
                             two63 - 1024, -(two63 - 1024), two63,      -two63,       two63 * 4,    -two63 * 4,
                             1e300,        inf,           -inf,         NAN};
    for (double a : values) {
        for (double b : values) {
            EXPECT_TRUE(same_double(tovu::runtime::number_rem(a, b), std::fmod(a, b))) << a << " % " << b;
        }
    }
}

// A random generator's state stepped as C's rand() steps it: the product
// passes 2^53, so each step takes the wide integer path, and a thousand
// steps keep giving fmod's value.
TEST(NumberRem, GeneratorStepsPastTwoToThe53) {
    double seed = 20270104.0;
    for (int i = 0; i < 1000; ++i) {
        const double wide = seed * 1103515245.0 + 12345.0;
        const double next = tovu::runtime::number_rem(wide, 2147483648.0);
        ASSERT_TRUE(same_double(next, std::fmod(wide, 2147483648.0))) << i;
        seed = next;
    }
}
