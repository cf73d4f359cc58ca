/*
 * Checks numeric analysis helpers against small hand-worked inputs: chop scores, chunk peaks, bar
 * coverage, densities, 5 ms series, moods and arc points. Local structs stand in for chops, notes
 * and sections, giving the helpers just the fields these calls need. Each test builds its own
 * data, so none depends on another having run.
 */
#include "seqhelp/analysis_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovu::seqhelp {
namespace {

// Positions are sample frames, so at the test's rate of 1000 the range 0 to 100 lasts 0.1 s.
struct ScoredChop {
    std::uint32_t start_frame;
    std::uint32_t end_frame;
    float loudness;
};

struct SpanNote {
    double start;
    double len;
};

TEST(AnalysisSteps, ChopScores) {
    const std::uint32_t rate = 1000;
    std::vector<float> tonal(1000, 0.5f);   // no zero crossings
    std::vector<float> noisy(1000);
    // The sign flips at each sample, giving as many zero crossings as possible, against none in
    // the constant signal.
    for (std::size_t i = 0; i < noisy.size(); ++i) noisy[i] = i % 2 ? 0.5f : -0.5f;
    struct Case {
        const std::vector<float>* audio;
        ScoredChop chop;
        // The hint moves the score and the result is clamped: the same chop scores 0.3 without
        // one, 1 with 1.0 and 0 with -1.0.
        std::optional<float> hint;
        // A median of 0 turns the loudness comparison off, so a loudness of 0.3 scores 0.3 instead
        // of 0.12.
        float median;
        float score;
    } cases[] = {
        {&tonal, {0, 100, 1.0f}, std::nullopt, 1.0f, 0.3f},   // 0.1 s, tonal
        {&tonal, {0, 200, 1.0f}, std::nullopt, 1.0f, 0.4f},   // 0.2 s gains 0.1
        {&tonal, {0, 50, 1.0f}, std::nullopt, 1.0f, 0.15f},   // 0.05 s halved
        {&noisy, {0, 100, 1.0f}, std::nullopt, 1.0f, 0.05f},  // noisy
        {&tonal, {0, 100, 0.3f}, std::nullopt, 1.0f, 0.12f},  // quiet against the median
        {&tonal, {0, 100, 0.3f}, std::nullopt, 0.0f, 0.3f},   // no median
        {&tonal, {0, 100, 1.0f}, 1.0f, 1.0f, 1.0f},          // hint, clamped
        {&tonal, {0, 100, 1.0f}, -1.0f, 1.0f, 0.0f},
        {&tonal, {0, 9, 1.0f}, 0.0f, 1.0f, 0.25f},            // 9 samples are scored
        {&tonal, {0, 8, 1.0f}, 0.0f, 1.0f, 0.0f},             // 8 are not
        {&tonal, {995, 5000, 1.0f}, 0.0f, 1.0f, 0.0f},        // end clamped to the audio
    };
    for (const Case& c : cases)
        EXPECT_NEAR(chop_score(*c.audio, rate, c.chop, c.hint, c.median), c.score, 1e-6)
            << c.chop.start_frame << ".." << c.chop.end_frame;
}

TEST(AnalysisSteps, ChunkPeaks) {
    const float nan = std::nanf("");
    const std::vector<float> audio = {0.1f, -0.7f, 0.2f, nan, 0.3f, -0.05f, 0.9f};
    // Chunks of two: (0.1, -0.7) gives 0.7 by magnitude, (0.2, NaN) skips the NaN, the last holds
    // only 0.9, and the fifth lies past the end.
    EXPECT_EQ(chunk_peaks(audio, 0, 2, 0, 5), (std::vector<float>{0.7f, 0.2f, 0.3f, 0.9f, 0.0f}));
    EXPECT_EQ(chunk_peaks(audio, 1, 3, 0, 3), (std::vector<float>{0.7f, 0.9f, 0.0f}));
    EXPECT_EQ(chunk_peaks(audio, 0, 0, 0, 2), (std::vector<float>{0.0f, 0.0f}));
    // Chunk 1 would start at 3 plus the largest 64-bit value, which wraps to 2, inside the audio.
    // The zeros show that the wrapped position is not read.
    const auto far = chunk_peaks(audio, 3, std::numeric_limits<std::uint64_t>::max(), 1, 3);
    EXPECT_EQ(far, (std::vector<float>{0.0f, 0.0f}));
}

TEST(AnalysisSteps, BarCoverage) {
    const SpanNote one[] = {{2, 4}};
    // The note spans beats 2 to 6, so it fills two of the four beats in bar 0 and two in bar 1.
    EXPECT_EQ(bar_note_coverage(std::span<const SpanNote>(one), 0, 3), (std::vector<double>{0.5, 0.5, 0.0}));
    const SpanNote stacked[] = {{0, 4}, {0, 4}};
    // Overlapping notes add up; coverage is not capped at 1.
    EXPECT_EQ(bar_note_coverage(std::span<const SpanNote>(stacked), 0, 1), (std::vector<double>{2.0}));
    const auto empty = bar_note_coverage(std::span<const SpanNote>(), 0, 1);
    ASSERT_EQ(empty.size(), 1u);
    // With no notes the sum is negative zero, which == cannot tell from zero.
    EXPECT_TRUE(std::signbit(empty[0]));
}

TEST(AnalysisSteps, SectionDensities) {
    struct Section {
        double start, end;
    };
    const Section sections[] = {{0, 16}, {16, 16.5}, {20, 20}, {8, 4}, {0, NAN}};
    // The sixth value has no section and is dropped. The first gives 32 / 16 = 2.
    const double values[] = {32, 3, 5, 7, 9, 11};
    EXPECT_EQ(density_per_section(std::span<const Section>(sections), values),
              (std::vector<double>{2.0, 3.0, 5.0, 7.0, 9.0}));  // short, empty, reversed and NaN spans count as 1 beat
    EXPECT_TRUE(density_per_section(std::span<const Section>(sections), std::span<const double>()).empty());
}

TEST(AnalysisSteps, GapDensitiesAndSeries) {
    const double thirds[] = {8, 8, 8};
    const double points[] = {0, 4, 4.5, 10};
    // Gaps shorter than a beat count as one: 8 / 4, then 8 / 1 for the half-beat gap, then 8 /
    // 5.5.
    EXPECT_EQ(density_per_point_gap(thirds, points), (std::vector<double>{2.0, 8.0, 8.0 / 5.5}));
    EXPECT_EQ(density_per_point_gap(thirds, std::span<const double>(points, 1)).size(), 0u);
    const double series[] = {1, 2, 3};
    EXPECT_EQ(series_at_5ms(series, 0.0, 0, 5), (std::vector<double>{1, 2, 3, 0, 0}));
    // 0.0101 s lies in step 2, the last value; the step after it is past the end and gives 0.
    EXPECT_EQ(series_at_5ms(series, 0.0101, 0, 2), (std::vector<double>{3, 0}));
    // Times before the start hold the first value instead of giving 0.
    EXPECT_EQ(series_at_5ms(series, -0.02, 0, 2), (std::vector<double>{1, 1}));
}

TEST(AnalysisSteps, MoodsAndArcPoints) {
    const std::string lines[] = {"joy", "tears"};
    const auto moods = line_moods(std::span<const std::string>(lines), 3, [](const std::string& t) {
        return std::pair<float, float>(static_cast<float>(t.size()), t.empty() ? -1.0f : 1.0f);
    });
    // The third row has no line, so the callback gets an empty text.
    EXPECT_EQ(moods, (std::vector<std::pair<float, float>>{{3, 1}, {5, 1}, {0, -1}}));
    std::vector<double> seen;
    const auto one = arc_points(1, 0.0, [&](double p) {
        seen.push_back(p);
        return std::pair<double, double>(0.0, 0.2);
    });
    // A single point is sampled in the middle, not at 0.
    EXPECT_EQ(seen, (std::vector<double>{0.5}));
    EXPECT_EQ(one, (std::vector<std::pair<double, double>>{{0.05, 0.2}}));
    const auto three = arc_points(3, 0.5, [](double p) { return std::pair<double, double>(2 * p, p); });
    // Positions 0, 0.5 and 1 are sampled. The first number is held between 0.05 and 1; the second
    // gains 0.5 and stops at 1, so 1 + 0.5 becomes 1.
    EXPECT_EQ(three, (std::vector<std::pair<double, double>>{{0.05, 0.5}, {1.0, 1.0}, {1.0, 1.0}}));
}

}  // namespace
}  // namespace tovu::seqhelp
