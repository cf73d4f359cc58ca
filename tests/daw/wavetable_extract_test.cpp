// Cutting a wavetable from a pitched recording: the YIN search, the pitch
// estimate and the frames it cuts (count, level, DC, phase alignment, and
// the errors for unpitched, short and silent audio).
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "daw/wavetable/wavetable_extract.h"

namespace tovu::daw {
namespace {

std::vector<float> wx_saw(float hz, float seconds, float rate = 48000.0f) {
    std::vector<float> x(static_cast<std::size_t>(seconds * rate));
    double ph = 0.0;
    for (auto& v : x) {
        v = static_cast<float>(2.0 * ph - 1.0) * 0.6f;
        ph += hz / rate;
        ph -= std::floor(ph);
    }
    return x;
}

TEST(WavetableExtract, YinFindsThePeriodOfATone) {
    std::vector<float> x(2000);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(6.283185307179586 * i / 100.0));
    const auto r = yin_lag(x, 0, 400, 50, 150, 0.15f);
    ASSERT_TRUE(r.found);
    EXPECT_NEAR(r.lag, 100.0, 0.5);
    EXPECT_LT(r.score, 0.05f);
    EXPECT_FALSE(yin_lag(x, 0, 400, 1, 150, 0.15f).found);
    EXPECT_FALSE(yin_lag(x, 0, 400, 150, 150, 0.15f).found);
    EXPECT_FALSE(yin_lag(x, 1800, 400, 50, 150, 0.15f).found);
}

TEST(WavetableExtract, SawCutsIntoAlignedNormalisedCycles) {
    const auto x = wx_saw(220.0f, 1.0f);
    const auto pitch = estimate_cycle_pitch(x, 48000.0f, false, 0.0f);
    ASSERT_TRUE(pitch.has_value());
    EXPECT_NEAR(*pitch, 220.0f, 1.0f);
    auto r = wavetable_from_audio(x, 48000.0f, 8, false, 0.0f);
    ASSERT_TRUE(std::holds_alternative<WavetableCut>(r)) << std::get<std::string>(r);
    const auto& cut = std::get<WavetableCut>(r);
    ASSERT_EQ(cut.frames.size(), 8u);
    for (const auto& f : cut.frames) {
        float peak = 0.0f;
        for (float v : f) peak = std::max(peak, std::fabs(v));
        EXPECT_NEAR(peak, 1.0f, 1e-5f);
        EXPECT_NEAR(std::accumulate(f.begin(), f.end(), 0.0) / 2048.0, 0.0, 1e-5);
    }
    // Aligned frames of a steady tone are nearly the same cycle.
    for (std::size_t i = 0; i < 2048; i += 64) EXPECT_NEAR(cut.frames[3][i], cut.frames[4][i], 0.1f) << i;
    EXPECT_EQ(std::get<WavetableCut>(wavetable_from_audio(x, 48000.0f, 0, false, 0.0f)).frames.size(), 1u);
    EXPECT_LE(std::get<WavetableCut>(wavetable_from_audio(x, 48000.0f, 100, false, 0.0f)).frames.size(), 64u);
}

TEST(WavetableExtract, Errors) {
    std::vector<float> blip(48000, 0.0f);
    for (std::size_t i = 1000; i < 1200; ++i) blip[i] = 0.5f;
    EXPECT_EQ(std::get<std::string>(wavetable_from_audio(blip, 48000.0f, 4, false, 0.0f)),
              "no clear pitch in this audio (a pitched, sustained sound works best)");
    const auto three = wx_saw(100.0f, 0.03f);  // three periods
    EXPECT_EQ(std::get<std::string>(wavetable_from_audio(three, 48000.0f, 4, true, 100.0f)),
              "the sound is shorter than three cycles");
    EXPECT_EQ(std::get<std::string>(wavetable_from_audio(std::vector<float>{}, 48000.0f, 4, true, 100.0f)),
              "the sound is shorter than three cycles");
    // With a hint, audio whose pitch is not confirmed is cut at the hint.
    std::vector<float> noise(48000);
    std::uint32_t s = 1;
    for (auto& v : noise) {
        s = s * 1664525u + 1013904223u;
        v = static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
    }
    auto hinted = wavetable_from_audio(noise, 48000.0f, 2, true, 300.0f);
    ASSERT_TRUE(std::holds_alternative<WavetableCut>(hinted));
}

}  // namespace
}  // namespace tovu::daw
