/*
 * Covers the arithmetic that turns section measurements into indices, densities, fractions and
 * scores. The focus is on divisions that could go wrong, such as a zero divisor, a very short span
 * or NaN, and on limits applied to the result.
 */
#include "seqhelp/section_scores.h"

#include <gtest/gtest.h>

namespace tovu::seqhelp {
namespace {

struct SpanMarker {
    double start;
    double end;
};

TEST(SectionScores, ProportionalIndices) {
    // Index i becomes i * 3 / 4 with the fraction dropped: 0, 0.75, 1.5, 2.25, 3.
    EXPECT_EQ(proportional_indices(0, 5, 3, 4), (std::vector<std::uint32_t>{0, 0, 1, 2, 3}));
    // With a zero divisor, 0 / 0 gives 0 and larger indices saturate. In the next case 2 * 2^31 no
    // longer fits 32 bits and saturates too.
    EXPECT_EQ(proportional_indices(0, 3, 1, 0), (std::vector<std::uint32_t>{0, 4294967295u, 4294967295u}));
    EXPECT_EQ(proportional_indices(2, 4, 1u << 31, 1), (std::vector<std::uint32_t>{4294967295u, 4294967295u}));
    EXPECT_TRUE(proportional_indices(5, 5, 1, 1).empty());
    EXPECT_TRUE(proportional_indices(6, 5, 1, 1).empty());
}

TEST(SectionScores, SpanDensitiesTreatShortSpansAsOneBeat) {
    const double values[] = {8.0, 8.0, 8.0, 6.0};
    // The divisor is the length, but at least 1: 8 / 4 = 2, while the half-beat, backwards and NaN
    // spans leave their values unchanged.
    const SpanMarker markers[] = {{0, 0.5}, {0, 4}, {4, 2}, {0, std::nan("")}};
    EXPECT_EQ(span_length_densities(std::span<const double>(values), std::span<const SpanMarker>(markers)),
              (std::vector<double>{8.0, 2.0, 8.0, 6.0}));
    EXPECT_TRUE(span_length_densities(std::span<const double>(), std::span<const SpanMarker>()).empty());
}

TEST(SectionScores, FractionsClampButLetNaNThrough) {
    const double values[] = {-1.0, 2.0, 5.0, std::nan("")};
    const auto f = measurement_fractions(values, 4.0);
    EXPECT_EQ(f[0], 0.0);
    EXPECT_EQ(f[1], 0.5);
    EXPECT_EQ(f[2], 1.0);
    EXPECT_TRUE(std::isnan(f[3]));
}

TEST(SectionScores, CountersScoresAndRamps) {
    const std::uint64_t counters[] = {0, 10};
    // Counter 10 gives (10 * 2 + 4) / 8 = 3.
    EXPECT_EQ(scaled_counter_positions(counters, 2.0, 4.0, 8.0), (std::vector<double>{0.5, 3.0}));

    const SectionFeatures sections[] = {{10, 5, 0, 1}, {0, 0, 10, 0}};
    const auto scores = section_energy_scores(sections, 10, 10, 10);
    // Equal quarter weights fit both rows: (1 + 0.5 + 0 + 1) / 4 = 0.625 and 1 / 4 = 0.25.
    EXPECT_DOUBLE_EQ(scores[0], 0.625);
    EXPECT_DOUBLE_EQ(scores[1], 0.25);

    const float values[] = {1.0f, 1.0f, 0.0f};
    // The amount added climbs 3, 4.5, 6. The last value is 0 yet gives 6, so the ramp is added,
    // not multiplied.
    EXPECT_EQ(index_ramped_values(values, 2, 3.0f, 2.0f), (std::vector<float>{4.0f, 5.5f, 6.0f}));
    EXPECT_TRUE(index_ramped_values({}, 2, 3.0f, 2.0f).empty());
}

}  // namespace
}  // namespace tovu::seqhelp
