#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "daw/dsp/svf.h"

using namespace tovu::daw;

namespace {

// One trapezoidal stage written from its formula: coefficients from g and
// the Butterworth damping, band and low from the integrators, both
// integrators restarted when either stops being finite; returns (low,
// band, high).
struct PlainStage {
    float lp, bp, hp;
};
PlainStage plain_stage(float& ic1, float& ic2, float x, float g) {
    const float k = 1.4142135f;
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float v3 = x - ic2;
    const float bp = a1 * ic1 + a2 * v3;
    const float lp = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0f * bp - ic1;
    ic2 = 2.0f * lp - ic2;
    if (!std::isfinite(ic1) || !std::isfinite(ic2)) ic1 = ic2 = 0.0f;
    return {lp, bp, x - k * bp - lp};
}

// The 4th-order split: two low-pass stages in a row and two high-pass.
std::pair<float, float> plain_split(float (&ic)[8], float x, float g) {
    const float lp1 = plain_stage(ic[0], ic[1], x, g).lp;
    const float low = plain_stage(ic[2], ic[3], lp1, g).lp;
    const float hp1 = plain_stage(ic[4], ic[5], x, g).hp;
    const float high = plain_stage(ic[6], ic[7], hp1, g).hp;
    return {low, high};
}

std::uint32_t bits_of(float x) { return std::bit_cast<std::uint32_t>(x); }

std::vector<float> split_signal() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> x;
    for (int i = 0; i < 3000; ++i) x.push_back(u(rng) * (i % 700 < 350 ? 1.0f : 1e-3f));
    for (int i = 0; i < 200; ++i) x.push_back(0.0f);
    x.push_back(3e38f);
    x.push_back(-3e38f);
    x.push_back(std::numeric_limits<float>::infinity());
    for (int i = 0; i < 100; ++i) x.push_back(std::sin(0.05f * static_cast<float>(i)));
    x.push_back(std::numeric_limits<float>::quiet_NaN());
    for (int i = 0; i < 100; ++i) x.push_back(0.5f);
    x.push_back(std::numeric_limits<float>::denorm_min());
    return x;
}

}  // namespace

// The split at a frequency, with its coefficients taken per sample or once,
// and its high output alone, are the stage formula step by step to the bit
// (outputs and states), through loud, quiet, overflowing and NaN input; the
// high output alone leaves the low-pass stages' states untouched.
TEST(DspSvfSplit, StepsWithCoefficientsTakenOnceAreTheStageFormulaBitForBit) {
    const std::vector<float> x = split_signal();
    for (const float freq : {20.0f, 88.0f, 150.0f, 2500.0f, 12000.0f, 21600.0f})
        for (const float rate : {22050.0f, 48000.0f, 96000.0f}) {
            const float g = svf_prewarp(freq, rate);
            const SvfSplitCoeffs c = svf_split_coeffs(g);
            float ref[8] = {};
            SvfState per_sample, once, high;
            for (std::size_t i = 0; i < x.size(); ++i) {
                const auto [lo, hi] = plain_split(ref, x[i], g);
                const auto a = svf_tick(per_sample, x[i], g);
                const auto b = svf_tick(once, x[i], c);
                const float h = svf_tick_high(high, x[i], c);
                ASSERT_EQ(bits_of(a.first), bits_of(lo)) << freq << " " << rate << " " << i;
                ASSERT_EQ(bits_of(a.second), bits_of(hi)) << freq << " " << rate << " " << i;
                ASSERT_EQ(bits_of(b.first), bits_of(lo)) << freq << " " << rate << " " << i;
                ASSERT_EQ(bits_of(b.second), bits_of(hi)) << freq << " " << rate << " " << i;
                ASSERT_EQ(bits_of(h), bits_of(hi)) << freq << " " << rate << " " << i;
                for (int s = 0; s < 8; ++s) {
                    ASSERT_EQ(bits_of(per_sample.ic[s]), bits_of(ref[s])) << i << " " << s;
                    ASSERT_EQ(bits_of(once.ic[s]), bits_of(ref[s])) << i << " " << s;
                    if (s >= 4) ASSERT_EQ(bits_of(high.ic[s]), bits_of(ref[s])) << i << " " << s;
                    else ASSERT_EQ(high.ic[s], 0.0f) << i << " " << s;
                }
            }
        }
}
