#include "audioan/spectrum_analyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tovu::audioan {
namespace {

std::vector<float> bin_sine(double bin, std::size_t n, float amp = 1.0f) {
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = amp * static_cast<float>(std::sin(2.0 * std::numbers::pi * bin * static_cast<double>(i) / 2048.0));
    return s;
}

TEST(SpectrumAnalyser, StartsSilent) {
    SpectrumAnalyser a;
    EXPECT_EQ(a.bands(5), std::vector<float>(5, 0.0f));
    EXPECT_TRUE(a.bands(0).empty());
    EXPECT_FALSE(a.beat());
    EXPECT_EQ(a.beat_ratio(), 0.0f);
    EXPECT_EQ(a.rms(), 0.0f);
}

TEST(SpectrumAnalyser, WindowKeepsTheLatestSamples) {
    SpectrumAnalyser a;
    std::vector<float> first(4096);
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<float>(i);
    a.push(first);  // only the first 2048 are kept
    EXPECT_EQ(a.window().front(), 0.0f);
    EXPECT_EQ(a.window().back(), 2047.0f);
    a.push(std::vector<float>(512, -1.0f));
    EXPECT_EQ(a.window()[0], 512.0f);
    EXPECT_EQ(a.window()[1535], 2047.0f);
    EXPECT_EQ(a.window()[1536], -1.0f);
    a.push({});  // nothing shifts in
    EXPECT_EQ(a.window()[0], 512.0f);
}

TEST(SpectrumAnalyser, FullScaleSineAtABin) {
    SpectrumAnalyser a;
    a.push(bin_sine(100, 2048));
    EXPECT_NEAR(a.magnitudes()[100], 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(a.dominant_freq(), 100.0f * 44100.0f / 2048.0f);
    EXPECT_NEAR(a.rms(), std::sqrt(0.5f), 1e-3f);
    // One band covers everything: the largest smoothed magnitude.
    EXPECT_NEAR(a.bands(1)[0], 0.18f * a.magnitudes()[100], 1e-4f);
    // Many bands repeat neighbouring bins rather than fail.
    EXPECT_EQ(a.bands(5000).size(), 5000u);
}

TEST(SpectrumAnalyser, EqualPeaksReportTheHigherFrequency) {
    SpectrumAnalyser a;
    auto s = bin_sine(100, 2048, 0.5f);
    const auto t = bin_sine(300, 2048, 0.5f);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] += t[i];
    a.push(s);
    EXPECT_NEAR(a.magnitudes()[100], a.magnitudes()[300], 1e-3f);
    EXPECT_GT(a.dominant_freq(), 200.0f * 44100.0f / 2048.0f);
}

TEST(SpectrumAnalyser, BeatAfterASuddenPushFadesWithRepeats) {
    SpectrumAnalyser a;
    // The smoothed power starts at 0.001, far above one sine's power: it
    // has to fall during silence before a push can stand out.
    for (int i = 0; i < 600; ++i) a.push(std::vector<float>(2048, 0.0f));
    EXPECT_FALSE(a.beat());
    const auto loud = bin_sine(40, 2048);
    a.push(loud);
    EXPECT_TRUE(a.beat());
    EXPECT_GT(a.beat_ratio(), 1.5f);
    for (int i = 0; i < 1000; ++i) a.push(loud);
    EXPECT_FALSE(a.beat());
    EXPECT_NEAR(a.beat_ratio(), 1.0f, 0.01f);
}

}  // namespace
}  // namespace tovu::audioan
