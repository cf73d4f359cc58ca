// The gated integrated loudness of the mix measurement: short and silent
// buffers, a steady sine, quiet gaps, and agreement with the loudness scan.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "daw/analysis/mix_measure.h"
#include "mix/loudness_scan.h"

namespace tovu::mix {
namespace {

std::vector<float> tone(double seconds, float rate, double hz, float amp) {
    std::vector<float> out(2 * static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size() / 2; ++i)
        out[2 * i] = out[2 * i + 1] =
            amp * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return out;
}

TEST(AnalysisLoudness, ShortSilentSteadyAndGaps) {
    EXPECT_EQ(daw::analysis_loudness(tone(0.39, 48000, 997, 1), 48000), -70.0f);
    EXPECT_EQ(daw::analysis_loudness(std::vector<float>(2 * 48000 * 2, 0.0f), 48000), -70.0f);
    EXPECT_EQ(daw::analysis_loudness(tone(1, 48000, 997, 1), 0), -70.0f);
    const float steady = daw::analysis_loudness(tone(5, 48000, 997, 1), 48000);
    EXPECT_NEAR(steady, 0.0, 0.05);
    // Silence between two passages is gated away: only the blocks that
    // straddle its edges lower the figure (to -3 dB it would fall if the
    // silent half counted).
    std::vector<float> gaps = tone(2, 48000, 997, 1);
    gaps.resize(gaps.size() * 2, 0.0f);
    const auto again = tone(2, 48000, 997, 1);
    gaps.insert(gaps.end(), again.begin(), again.end());
    const float gapped = daw::analysis_loudness(gaps, 48000);
    EXPECT_LT(gapped, steady);
    EXPECT_GT(gapped, steady - 0.7);
    // The same figure as the scan's model without gain or limiting.
    std::vector<float> varied = tone(3, 44100, 220, 0.3f);
    const auto bright = tone(3, 44100, 4000, 0.05f);
    varied.insert(varied.end(), bright.begin(), bright.end());
    EXPECT_NEAR(daw::analysis_loudness(varied, 44100),
                loudness_after_master(measure_loudness_true_peak(varied, 44100), 0, 40, 0.1f, 0.002f), 0.05);
    EXPECT_NEAR(daw::measure_mix(varied, 44100).loudness_lufs, daw::analysis_loudness(varied, 44100), 1e-6);
}

}  // namespace
}  // namespace tovu::mix
