/*
 * Checks folds and small list builders over notes, beats and plain numbers. Each case hands arrays
 * or literals to free functions and compares the returned value, except for the text helper, which
 * appends to the caller's string. Missing numbers, ties and wrapping counts appear among the
 * ordinary values, so the results also fix how those are treated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imp/list_steps.h"

namespace tovu::imp {
namespace {

daw::Note at(double start, double len) {
    daw::Note n;
    n.start = start;
    n.len = len;
    return n;
}

TEST(ListSteps, EndsCountsAndRanges) {
    EXPECT_DOUBLE_EQ(latest_end(3.0, {}, {}), 3.0);
    const daw::Note notes[] = {at(1, 2), at(4, 0.5)};
    const double beats[] = {4.0, std::numeric_limits<double>::quiet_NaN()};
    // A beat counts as one beat long, so 4 + 1 = 5 beats the note ends 3 and 4.5, and the NaN is
    // ignored.
    EXPECT_DOUBLE_EQ(latest_end(0, notes, beats), 5.0);
    const daw::Note more[] = {at(2, 1)};
    EXPECT_EQ(starts_in_range(notes, more, 1, 4), 2u);  // 1 counts, 4 does not
    const std::uint32_t big[] = {0xFFFFFFFFu, 2};
    // The sum wraps at 32 bits: 0xFFFFFFFF + 2 gives 1.
    EXPECT_EQ(count_sum(big, {}), 1u);
    // The first range runs up and the second down, both leaving out their upper bound.
    EXPECT_EQ(index_ranges(1, 3, 5, 8), (std::vector<std::uint64_t>{1, 2, 7, 6, 5}));
    EXPECT_EQ(last_items_reversed(std::vector<int>{1, 2, 3}, 2), (std::vector<int>{3, 2}));
    EXPECT_EQ(time_marks(std::pair{0.0, 1.0}, notes, std::nullopt, beats).size(), 8u);
}

TEST(ListSteps, ExtremesSkipNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN comes first on purpose: a fold seeded from the first element would keep it.
    const double vals[] = {nan, 3, -2, nan};
    EXPECT_DOUBLE_EQ(largest_value(vals, 0), 3);
    EXPECT_DOUBLE_EQ(smallest_value(vals, 0), -2);
    const float fv[] = {0.5f, std::numeric_limits<float>::quiet_NaN(), 0.7f};
    EXPECT_FLOAT_EQ(peak_value(fv, 0), 0.7f);
    const OptionalPair pairs[] = {{1.0, std::nullopt}, {std::nullopt, -4.0}};
    EXPECT_DOUBLE_EQ(smallest_present_value(pairs, 0), -4.0);
}

TEST(ListSteps, Tolerances) {
    const double vals[] = {9.8, 10.3, 10.05, 12};
    // The window is 10 ± 0.5, but closeness is measured to 10.2: 10.3 is 0.1 away and 10.05 is
    // 0.15. The last argument is the value to beat, and comes back when nothing does.
    EXPECT_DOUBLE_EQ(nearest_within_tolerance(vals, 10, 0.5, 10.2, 100), 10.3);
    EXPECT_DOUBLE_EQ(nearest_within_tolerance(vals, 10, 0.5, 10.0, 10.0), 10.0);  // nothing strictly closer
    EXPECT_TRUE(any_within_tolerance(vals, 12.1, 0.1 + 1e-12));
    EXPECT_FALSE(any_within_tolerance(vals, 20, 1));
}

TEST(ListSteps, GateAndFirstPositive) {
    const float blocks[] = {1e-7f, 1.2e-7f};
    EXPECT_EQ(first_gated_block(blocks), 1.2e-7f);
    const float quiet[] = {1e-7f};
    EXPECT_EQ(first_gated_block(quiet), std::nullopt);
    const float v[] = {0, -1, 2};
    // The position counts from one, so index 2 is reported as 3.
    EXPECT_EQ(first_positive(v), 3u);
    std::string s = "caf";
    const char32_t e[] = {U'\u00E9'};
    string_extend_chars(s, e);
    EXPECT_EQ(s, "caf\xC3\xA9");
}

}  // namespace
}  // namespace tovu::imp
