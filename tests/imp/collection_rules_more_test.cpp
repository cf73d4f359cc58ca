/*
 * Checks small numeric helpers on inputs short enough to work out by hand. The cases are
 * independent: each passes literals to free functions and compares what comes back, with no
 * fixture or shared state. Exact comparison is used where results are whole or exactly
 * representable, and a tolerance where a root or logarithm enters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "imp/collection_rules_more.h"

namespace tovu::imp {
namespace {

// The key {1, 9} becomes 12 * 1 + 9 = 21, and pitch classes 9, 0 and 4 become the bit mask 512 + 1
// + 16 = 529. An end as far off as 1e13 and an absent key are both written as -1.
TEST(CollectionRulesMore, TextsAndTimeline) {
    const float nums[] = {0.5f, -1.0f};
    EXPECT_EQ(texts_of_numbers_4dp(nums), (std::vector<std::string>{"0.5000", "-1.0000"}));
    const std::uint8_t bytes[] = {0, 255};
    EXPECT_EQ(texts_of_bytes(bytes), (std::vector<std::string>{"0", "255"}));
    HarmonySegment a_minor{0, 8, music::MusicKey{1, 9}, {9, 0, 4}};
    EXPECT_EQ(harmony_timeline_numbers({a_minor}), (std::vector<double>{1, 0, 8, 21, 529}));
    HarmonySegment open{8, 1e13, std::nullopt, {}};
    EXPECT_EQ(harmony_timeline_numbers({open}), (std::vector<double>{1, 8, -1, -1, 0}));
}

// The spread is added before scaling: (1116 + 23) * 1.0884 = 1239.69, cut to 1239. Scaling first
// would give 1237.
TEST(CollectionRulesMore, DelayLines) {
    const std::size_t base[] = {1116};
    EXPECT_EQ(comb_lines(base, 23, 1.0884f)[0].buffer.size(), 1239u);
    EXPECT_EQ(allpass_lines(base, 23, 1.0f)[0].buffer.size(), 1139u);
    const auto lines = equal_delay_lines(3, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].size(), 16u);
}

// Window k starts at 512k - 256, held at 0, and keeps its 1024 samples. Index 0 therefore covers 0
// to 1023, of which 768 are ones.
TEST(CollectionRulesMore, RmsEnvelopeWindows) {
    std::vector<float> mono(2000, 0.0f);
    for (std::size_t i = 256; i < 1280; ++i) mono[i] = 1.0f;  // exactly index 1's window
    const std::vector<float> env = rms_envelope(mono, 512, 1024, 0, 5);
    ASSERT_EQ(env.size(), 5u);
    EXPECT_NEAR(env[0], std::sqrt(768.0 / 1024.0), 1e-6);
    EXPECT_FLOAT_EQ(env[1], 1.0f);
    EXPECT_FLOAT_EQ(env[4], 0.0f);  // starts at 1792, 208 samples, all zero
    EXPECT_FLOAT_EQ(rms_envelope(mono, 512, 1024, 5, 6)[0], 0.0f);  // starts past the end
}

TEST(CollectionRulesMore, FramesAndDownmixes) {
    const float five[] = {1, 3, 5, 7, 9};
    EXPECT_EQ(mono_pairs(five), (std::vector<float>{2, 6}));
    const float quad[] = {1, 3, 100, 100, 5, 7, 100, 100};
    EXPECT_EQ(downmix_frames(quad, 4), (std::vector<float>{2, 6}));
    const float st[] = {1, 0.5f, -1, 1};
    EXPECT_EQ(side_of_chunks(st), (std::vector<float>{0.25f, -1}));
    // Counted per block of 4: two rises in the first, then 0 to 1 in the short last block, so zero
    // counts as below.
    const float wave[] = {-1, 1, -1, 1, 0, 1, 1};
    EXPECT_EQ(upward_crossings(wave, 4), (std::vector<float>{2, 1}));
    const std::vector<float> w = hann_window(4);
    EXPECT_FLOAT_EQ(w[0], 0.0f);
    // The peak at index 2 of 4 makes this the periodic window; a symmetric one would peak between
    // samples 1 and 2.
    EXPECT_FLOAT_EQ(w[2], 1.0f);
    EXPECT_EQ(hann_window_1024().size(), 1024u);
    const float ones[] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(hann_frame(ones, 1, 4), w);
    EXPECT_EQ(windowed_mono_frame(ones, 0, w), w);
}

TEST(CollectionRulesMore, DisplayCurves) {
    const std::vector<float> flat = eq_curve_points([](double) { return 0.0; });
    ASSERT_EQ(flat.size(), 64u);
    for (float v : flat) EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_FLOAT_EQ(eq_curve_points([](double) { return 24.0; })[3], 1.0f);
    EXPECT_FLOAT_EQ(eq_curve_points([](double) { return -40.0; })[3], 0.0f);
    std::vector<float> table(256, 0.0f);
    EXPECT_FLOAT_EQ(shaper_curve_points(table, 0.0f, 0.5f)[10], 0.5f);
    // The meter maps -48 to 48 onto 0 to 1, so -24 gives 24 / 96 = 0.25.
    EXPECT_EQ(band_meter_points({{-24, 0, 24}, {0, 0, 0}}, 0, 3), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    const bool steps[] = {true, false};
    EXPECT_EQ(gate_step_points(steps), (std::vector<float>{1, 0}));
    EXPECT_EQ(step_bits(0b101, 0, 3), (std::vector<float>{1, 0, 1}));
    // Step 16 reads bit 0 again, so a pattern longer than its mask repeats.
    EXPECT_EQ(step_bits(1, 16, 17), (std::vector<float>{1}));
    EXPECT_EQ(cents_steps_200(1, 3), (std::vector<double>{200, 400}));
    // A tritave is the ratio 3:1, and 1200 * log2(3) / 13 = 146.304.
    EXPECT_NEAR(cents_steps_tritave13(1, 2)[0], 146.304, 1e-3);
}

}  // namespace
}  // namespace tovu::imp
