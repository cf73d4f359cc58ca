/*
 * Checks list and number conversions at the edges of their ranges, where values wrap, round,
 * saturate or divide by zero.
 */
#include "seqhelp/number_lists.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

TEST(NumberLists, LowBytesKeepTheLowEightBits) {
    // 300 is 256 + 44, so 44 remains. The last entry is written as a subtraction because
    // 2147483648 does not fit in an int before the minus sign applies.
    EXPECT_EQ(low_bytes({300, -1, 0, 255, 256, -256, 2147483647, -2147483647 - 1}),
              (std::vector<std::uint8_t>{44, 255, 0, 255, 0, 0, 255, 0}));
    EXPECT_TRUE(low_bytes({}).empty());
}

TEST(NumberLists, WideningAndShares) {
    // A double has 53 significant bits, so the largest 64-bit value rounds up to 2 to the power of
    // 64.
    EXPECT_EQ(u64s_to_f64s({0, 3, 18446744073709551615ull}),
              (std::vector<double>{0.0, 3.0, 18446744073709551616.0}));
    // Only the first member of each pair is divided by the total; the 9 has no effect.
    const auto shares = shares_of_total({{1, 9}, {3, 0}}, 4);
    EXPECT_EQ(shares, (std::vector<double>{0.25, 0.75}));
    const auto by_zero = shares_of_total({{2, 0}, {0, 0}}, 0);
    EXPECT_TRUE(std::isinf(by_zero[0]));
    EXPECT_TRUE(std::isnan(by_zero[1]));
}

TEST(NumberLists, NumberAsCountSaturates) {
    struct Case {
        std::uint32_t tag;
        double value;
        bool is_number;
        std::uint64_t count;
    };
    const Case cases[] = {
        {0, 3.9, true, 3},
        {0, -2.0, true, 0},
        {0, std::nan(""), true, 0},
        {0, 1e30, true, std::numeric_limits<std::uint64_t>::max()},
        {1, 5.0, false, 5},
    };
    // The tag decides is_number but not the count, so tag 1 still yields 5. Negative and NaN
    // values give 0, and 1e30 stops at the maximum, where a plain cast would be undefined.
    for (const Case& c : cases) {
        const TaggedCount got = number_as_count(c.tag, c.value);
        EXPECT_EQ(got.is_number, c.is_number) << c.value;
        EXPECT_EQ(got.count, c.count) << c.value;
    }
}

}  // namespace
}  // namespace tovu::seqhelp
