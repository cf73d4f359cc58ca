/*
 * Checks the gates and folds applied to audio measurements: loudness thresholds, range tests, zero
 * crossings, onset windows and quiet gaps. Most take a list and either filter it or reduce it to
 * one value, and a seed or empty optional stands for no match. The later tests build waveform
 * frames from harmonic strengths and mix interleaved channels down to mono.
 */
#include "seqhelp/measurement_gates.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovu::seqhelp {
namespace {

TEST(MeasurementGates, LoudnessGates) {
    // Loudness is -0.691 + 10 * log10(power), and zero power is held at a floor of 1e-12, which
    // gives -120.691 in place of minus infinity.
    EXPECT_NEAR(block_loudness(0.0), -120.691, 1e-9);
    EXPECT_NEAR(block_loudness(1.0), -0.691, 1e-12);
    // The absolute gate is -70: 1e-7 comes to -70.691 and is dropped, 1.2e-7 to about -69.9 and is
    // kept.
    EXPECT_EQ(blocks_above_absolute_gate({0.0, 1e-7, 1.2e-7, 0.5}), (std::vector<double>{1.2e-7, 0.5}));
    EXPECT_EQ(blocks_above_gate({0.01, 0.001, 0.1}, -25.0), (std::vector<double>{0.01, 0.1}));
    EXPECT_EQ(blocks_above_gate_f32({0.01f, 0.001f, 0.0f}, -25.0f), (std::vector<float>{0.01f}));
    // NaN fails the comparison with the gate, so it is dropped.
    EXPECT_TRUE(blocks_above_gate({NAN}, -70.0).empty());
}

TEST(MeasurementGates, RangeTests) {
    // The lower edge 0.42 is included and the upper edge 0.78 is not.
    EXPECT_EQ(values_in_middle_band({0.41, 0.42, 0.6, 0.78, 0.779}), (std::vector<double>{0.42, 0.6, 0.779}));
    EXPECT_TRUE(any_above_20(std::vector<float>{1.0f, 20.5f}));
    EXPECT_FALSE(any_above_20(std::vector<float>{20.0f, NAN}));
    EXPECT_TRUE(any_in_voice_range(std::vector<float>{60.0f, 61.0f}));
    EXPECT_FALSE(any_in_voice_range(std::vector<float>{60.0f, 1400.0f}));
    EXPECT_TRUE(is_positive(1e-30f));
    EXPECT_FALSE(is_positive(-0.0f));
    EXPECT_TRUE(is_above_20(20.01f));
}

TEST(MeasurementGates, ZeroCrossings) {
    const float s[] = {-0.1f, 0.0f, 0.2f, -0.3f, 0.4f};
    struct Case {
        std::size_t i;
        std::size_t limit;
        bool crossing;
    };
    // A crossing needs a previous sample at or below 0 and a current one above it, so index 2
    // counts (0.0 to 0.2) and index 1 does not. Index 0 has no predecessor, and an index must lie
    // below both the limit and the sample count.
    const Case cases[] = {{0, 5, false}, {1, 5, false}, {2, 5, true}, {4, 5, true}, {4, 4, false}, {5, 9, false}};
    for (const Case& c : cases) EXPECT_EQ(rising_zero_crossing(c.i, c.limit, s), c.crossing) << c.i;
}

TEST(MeasurementGates, OnsetWindow) {
    struct Case {
        double t;
        bool near;
    };
    // The window is lopsided: 0.91 is accepted well before the target, while 1.03 is already too
    // late.
    const Case cases[] = {{0.95, true}, {1.01, true}, {0.9, false}, {1.03, false}, {0.91, true}, {1.02, true}};
    for (const Case& c : cases) EXPECT_EQ(time_near_target(std::span(&c.t, 1), 1.0), c.near) << c.t;
    const double times[] = {0.95, 1.01, 1.5, 0.99};
    // The largest time inside the window wins, not the last listed: 0.99 comes later but is
    // smaller than 1.01, and 1.5 lies outside.
    EXPECT_EQ(latest_time_near(times, 1.0, -1.0), 1.01);
    EXPECT_EQ(latest_time_near(times, 3.0, -1.0), -1.0);
    EXPECT_TRUE(std::signbit(latest_time_near(std::vector<double>{-0.0}, 0.0, -0.0)));
}

TEST(MeasurementGates, QuietGap) {
    // A level of 1 everywhere with a dip to 0.1 over 0.45 .. 0.5 s.
    std::vector<float> env(200, 1.0f);
    // The envelope runs at 200 frames per second, so frames 90 to 99 cover 0.45 to 0.5 s.
    for (std::size_t k = 90; k < 100; ++k) env[k] = 0.1f;
    // The first two times are too close to the ends of the range and 0.3 has no dip before it, so
    // 0.5 is the first accepted.
    const double times[] = {0.05, 0.95, 0.3, 0.5, 0.52};
    EXPECT_EQ(first_quiet_gap_time(times, env, 0.0, 1.0), 0.5);
    // The times close to either end are refused whatever the envelope.
    const std::vector<float> silent(200, 0.0f);
    const double edges[] = {0.09, 0.91, 0.05};
    EXPECT_EQ(first_quiet_gap_time(edges, silent, 0.0, 1.0), std::nullopt);
    // All silent: the median is 0 and 0 is below 0.55e-9.
    EXPECT_EQ(first_quiet_gap_time(std::vector<double>{0.5}, silent, 0.0, 1.0), 0.5);
    // Past the envelope every frame counts 0.
    EXPECT_EQ(first_quiet_gap_time(std::vector<double>{1.5}, env, 1.0, 2.0), 1.5);
    // Around 0.3 s the level equals the median of 1 and so is not below 0.55 of it.
    EXPECT_EQ(first_quiet_gap_time(std::vector<double>{0.3}, env, 0.0, 1.0), std::nullopt);
}

TEST(MeasurementGates, Folds) {
    const float v[] = {3.0f, 5.0f, 1.0f, 7.0f};
    EXPECT_EQ(nearest_value_f32(v, 4.0f, 100.0f), 3.0f);  // 3 and 5 are as near: the first stays
    EXPECT_EQ(nearest_value_f32({}, 4.0f, 100.0f), 100.0f);
    EXPECT_EQ(max_level_f32(v, 0.0f), 7.0f);
    // A NaN seed gives way to the first real number, and a NaN element never replaces the seed.
    EXPECT_EQ(max_level_f32(std::vector<float>{NAN, 2.0f}, NAN), 2.0f);
    EXPECT_EQ(max_level_f32(std::vector<float>{NAN}, 1.0f), 1.0f);
}

TEST(MeasurementGates, AdditiveFrames) {
    std::vector<float> table(2048);
    // Each table entry holds its own index, so a sum shows which entries were read.
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<float>(i);
    const float amps[] = {9.0f, 1.0f, 0.5f};
    // Strengths are indexed by harmonic number and entry 0 is skipped, so the 9 never appears.
    // Harmonic k reads index k * i modulo 2048: at i = 3 the sum is 3 + 0.5 * 6 = 6.
    const std::vector<float> frame = additive_frame(2, amps, table);
    ASSERT_EQ(frame.size(), 2048u);
    EXPECT_EQ(frame[0], 0.0f);
    EXPECT_EQ(frame[3], 3.0f + 0.5f * 6.0f);
    EXPECT_EQ(frame[1500], 1500.0f + 0.5f * static_cast<float>(3000 % 2048));
    const std::vector<float> none = additive_frame(0, amps, table);
    EXPECT_EQ(none[5], 0.0f);

    const std::vector<std::vector<float>> lists{{0.0f, 2.0f}, {}};
    // The sum is divided by the last argument: 2 * 10 / 4 is 5. An empty list still yields a
    // silent frame, so frames stay aligned with lists.
    const auto frames = normalised_additive_frames(lists, table, 4.0f);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0][10], 5.0f);
    EXPECT_EQ(frames[1][10], 0.0f);

    // Over the sine cycle: the second harmonic at half strength peaks a quarter of its period in.
    const std::vector<std::vector<float>> second{{0.0f, 0.0f, 0.5f}};
    // At point 256 the second harmonic has gone a quarter of its period, so 0.5 * 1 / 0.5 gives 1.
    const auto sine = normalised_additive_frames(second, 0.5f);
    ASSERT_EQ(sine.size(), 1u);
    EXPECT_NEAR(sine[0][256], 1.0f, 1e-6f);
    EXPECT_NEAR(sine[0][512], 0.0f, 1e-6f);
    EXPECT_NEAR(sine[0][768], -1.0f, 1e-6f);
}

TEST(MeasurementGates, FramesToMono) {
    const float s[] = {1.0f, 3.0f, 5.0f};
    // The last frame is short and is averaged over the one sample it has, so it gives 5 and not
    // 2.5.
    EXPECT_EQ(frames_to_mono(s, 2), (std::vector<float>{2.0f, 5.0f}));
    EXPECT_EQ(frames_to_mono(s, 1), (std::vector<float>{1.0f, 3.0f, 5.0f}));
    // With three channels the first two are averaged: (1 + 3) / 2 is 2, while a mean of all three
    // would be 3.
    EXPECT_EQ(frames_to_mono(s, 3), (std::vector<float>{2.0f}));
    EXPECT_TRUE(frames_to_mono({}, 2).empty());
}

}  // namespace
}  // namespace tovu::seqhelp
