/*
 * Checks curve generators, block analysis, 8-bit conversion and harmonic synthesis against values
 * that can be worked out by hand. Ramps serve as input where the value read back reveals which
 * sample was picked. Several helpers take a first and last index, so the cases also probe ranges
 * running past the data.
 */
#include "seqhelp/sample_steps.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace tovu::seqhelp;

TEST(SampleSteps, CurvesAndResampling) {
    const auto f = log_spaced_frequencies(10240, 0, 12);
    ASSERT_EQ(f.size(), 13u);
    EXPECT_DOUBLE_EQ(f[0], 40);
    EXPECT_NEAR(f[12], 10240, 1e-6);
    // The curve spans eight octaves, 10240 / 256 = 40 up to 10240, in 12 equal ratios. Both ends
    // are included, hence 13 points.
    for (std::size_t i = 1; i < f.size(); ++i) EXPECT_NEAR(f[i] / f[i - 1], std::pow(2.0, 8.0 / 12.0), 1e-9);
    const auto q = quadratic_curve_points(2.0f, 0, 6);
    ASSERT_EQ(q.size(), 7u);
    EXPECT_FLOAT_EQ(q[6].first, 1.0f);
    EXPECT_FLOAT_EQ(q[6].second, 2.0f);
    // Halfway along, the point is 2 * 0.5^2 = 0.5.
    EXPECT_FLOAT_EQ(q[3].second, 0.5f);
    std::vector<float> hundred(100);
    for (std::size_t i = 0; i < hundred.size(); ++i) hundred[i] = static_cast<float>(i);
    // The ramp makes each result equal its source index. The picks fit i * 99 / 63 truncated: 1.57
    // gives 1, 3.14 gives 3, and the last point lands exactly on 99.
    const auto r = resample_to_64_points(hundred, 100, 0, 64);
    ASSERT_EQ(r.size(), 64u);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(r[2], 3);
    EXPECT_EQ(r[3], 4);
    EXPECT_EQ(r[63], 99);
}

TEST(SampleSteps, BlockRmsAndDownmix) {
    const std::vector<float> two = {3, 4};
    EXPECT_FLOAT_EQ(block_rms(two, 2, 0, 1)[0], static_cast<float>(std::sqrt(12.5)));
    const std::vector<float> five = {1, 1, 2, 2, 3};
    const auto blocks = block_rms(five, 2, 0, 4);  // the last block is empty
    ASSERT_EQ(blocks.size(), 4u);
    // The third block holds one sample, and the mean is taken over that one rather than the block
    // size of 2, so the result is 3.
    EXPECT_FLOAT_EQ(blocks[2], 3.0f);
    EXPECT_FLOAT_EQ(blocks[3], 0.0f);
    std::vector<float> stereo(16);
    for (std::size_t i = 0; i < stereo.size(); ++i) stereo[i] = static_cast<float>(i);
    // Frame 0 averages samples 0 and 1, and frame 4 averages samples 8 and 9.
    EXPECT_EQ(downmix_every_fourth_frame(stereo, 0, 2), (std::vector<float>{0.5f, 8.5f}));
    EXPECT_TRUE(downmix_every_fourth_frame(stereo, 2, 5).empty());  // past the samples
}

TEST(SampleSteps, EightBitSamples) {
    const std::vector<std::uint8_t> s = {128, 255, 0};
    EXPECT_EQ(pcm8_to_pcm16(s, false), (std::vector<std::int16_t>{0, 32512, -32768}));
    // The flag selects the signed reading, where 128 is -128 and 0 is silence.
    EXPECT_EQ(pcm8_to_pcm16(s, true), (std::vector<std::int16_t>{-32768, -256, 0}));
    EXPECT_TRUE(pcm8_to_pcm16({}, true).empty());
}

TEST(SampleSteps, HarmonicFrames) {
    HarmonicTable t;
    t.sine.resize(2048);
    // One full period in 2048 entries puts the sine's peak at index 512.
    for (std::size_t i = 0; i < 2048; ++i) t.sine[i] = static_cast<float>(std::sin(2 * M_PI * i / 2048.0));
    t.amplitudes[1] = 1.0f;
    t.amplitudes[2] = 0.5f;
    const std::vector<std::uint32_t> counts = {0, 1, 2};
    const auto frames = harmonic_frames_scaled(counts, t, 2.0f);
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& f : frames) ASSERT_EQ(f.size(), 2048u);
    EXPECT_FLOAT_EQ(frames[0][512], 0.0f);
    EXPECT_FLOAT_EQ(frames[1][512], 0.5f);                 // sin(pi/2) / 2
    // Harmonic 2 steps through the table twice as fast, so position 256 reads entry 512 at
    // amplitude 0.5. The sum is then divided by the scale of 2.
    EXPECT_NEAR(frames[2][256], (t.sine[256] + 0.5f * t.sine[512]) / 2.0f, 1e-6);
}

}  // namespace
