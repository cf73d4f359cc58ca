#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <vector>

#include "daw/dsp/biquad.h"
#include "daw/dsp/curves.h"
#include "daw/dsp/delay_line.h"
#include "daw/dsp/dsp_pool.h"
#include "daw/dsp/lfo.h"
#include "daw/dsp/log_exp_poly.h"
#include "daw/dsp/reverb_lines.h"
#include "daw/dsp/safe_sample.h"
#include "daw/dsp/svf.h"
#include "daw/dsp/tables.h"
#include "daw/dsp/tanh_poly.h"
#include "daw/fx/effect_factory.h"

namespace tovu::daw {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(DspSafeSample, NonFiniteIsSilenceOthersHeld) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in, out;
    } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0.0f}, {inf, 0.0f}, {-inf, 0.0f}, {9.0f, 8.0f},
                 {-1e30f, -8.0f}, {8.0f, 8.0f}, {-0.25f, -0.25f}, {1e-40f, 1e-40f}};
    for (const auto& c : cases) EXPECT_EQ(safe_sample(c.in), c.out) << c.in;
}

TEST(DspLogExpPoly, WithinFloatRoundingAndLanesMatchSingleValues) {
    // log2 over the positive normal floats the compressor takes (its
    // envelope floor of 1e-6 up to the largest float), exp2 over -126..126.
    double worst_log = 0, worst_exp = 0;
    for (double v = 1e-6; v < 3e38; v *= 1.0013) {
        const float x = static_cast<float>(v);
        const double want = std::log2(static_cast<double>(x));
        worst_log = std::max(worst_log, std::abs(log2_poly(x) - want) / std::max(std::abs(want), 1.0));
        const Floats4 lanes = log2_poly(Floats4{x, x * 1.5f, x, x});
        EXPECT_EQ(lanes[0], log2_poly(x));
        if (lanes[0] != log2_poly(x)) break;
    }
    for (double y = -126; y <= 126; y += 0.000977) {
        const float f = static_cast<float>(y);
        const double want = std::exp2(static_cast<double>(f));
        worst_exp = std::max(worst_exp, std::abs(exp2_poly(f) - want) / want);
        const Floats4 lanes = exp2_poly(Floats4{0.5f, f, f, 1.0f});
        EXPECT_EQ(lanes[1], exp2_poly(f));
        if (lanes[1] != exp2_poly(f)) break;
    }
    EXPECT_LT(worst_log, 4e-7);  // a few units in the last place (of 1 at least)
    EXPECT_LT(worst_exp, 4e-7);
    EXPECT_EQ(exp2_poly(0.0f), 1.0f);
    EXPECT_EQ(exp2_poly(-0.0f), 1.0f);
    EXPECT_EQ(exp2_poly(-3.0f), 0.125f);
    EXPECT_EQ(log2_poly(1.0f), 0.0f);
    EXPECT_EQ(log2_poly(8.0f), 3.0f);
}

TEST(DspLogExpLean, WithinOneUnitOfThePolynomialsAndLanesMatchSingleValues) {
    // The compressor's forms over all it takes them on: log2 from its gains'
    // floor of 1e-6 to the largest float, exp2 over -126..126 (its clamps
    // hold the exponent at -126 and at most 0; the rest is the range
    // exp2_poly states). Each within one unit in the last place (of 1 at
    // least) of log2_poly and exp2_poly, and within 1.4e-7 of the exact
    // value (the forms measured 1.0e-7 and 1.2e-7; a coefficient off by a
    // tenth of its last term moves them by 2e-7 or more).
    double worst_log = 0, worst_exp = 0, off_log = 0, off_exp = 0;
    for (double v = 1e-6; v < 3.4e38; v *= 1.00031) {
        const float x = static_cast<float>(v);
        const double want = std::log2(static_cast<double>(x));
        const double scale = std::max(std::abs(want), 1.0);
        worst_log = std::max(worst_log, std::abs(log2_lean(x) - want) / scale);
        off_log = std::max(off_log, std::abs(static_cast<double>(log2_lean(x)) - log2_poly(x)) / scale);
        const Floats4 lanes = log2_lean(Floats4{x * 1.5f, 2.0f, x, x});
        ASSERT_EQ(lanes[2], log2_lean(x)) << x;
    }
    for (double y = -126; y <= 126; y += 0.000277) {
        const float f = static_cast<float>(y);
        const double want = std::exp2(static_cast<double>(f));
        worst_exp = std::max(worst_exp, std::abs(exp2_lean(f) - want) / want);
        off_exp = std::max(off_exp, std::abs(static_cast<double>(exp2_lean(f)) - exp2_poly(f)) / exp2_poly(f));
        const Floats4 lanes = exp2_lean(Floats4{0.5f, f, -f, 1.0f});
        ASSERT_EQ(lanes[1], exp2_lean(f)) << f;
    }
    EXPECT_LT(worst_log, 1.4e-7);
    EXPECT_LT(worst_exp, 1.4e-7);
    EXPECT_LE(off_log, 0x1p-23);
    EXPECT_LE(off_exp, 0x1p-23);
}

TEST(DspLogExpLean, ExactPointsAndOtherInputsAsThePolynomials) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Exact where the polynomials are: log2 of powers of two (the compressor's
    // floor's binade and the largest float's among them), 2 to whole numbers
    // and to either zero.
    const struct {
        float in, log2;
    } logs[] = {{1.0f, 0.0f}, {8.0f, 3.0f}, {0.5f, -1.0f}, {0x1p-20f, -20.0f}, {0x1p127f, 127.0f}};
    for (const auto& c : logs) EXPECT_EQ(log2_lean(c.in), c.log2) << c.in;
    const struct {
        float in, exp2;
    } exps[] = {{0.0f, 1.0f}, {-0.0f, 1.0f}, {-3.0f, 0.125f}, {1.0f, 2.0f}, {-126.0f, 0x1p-126f}, {126.0f, 0x1p126f}};
    for (const auto& c : exps) EXPECT_EQ(exp2_lean(c.in), c.exp2) << c.in;
    // Outside their ranges both give the same meaningless numbers, from the
    // same reductions (the compressor takes its non-finite envelopes to the
    // library's functions instead): infinity and NaN to log2 read as their
    // bits, an infinite exponent to a NaN.
    for (const float x : {inf, nan, 0.0f, 1e-40f}) EXPECT_EQ(log2_lean(x), log2_poly(x)) << x;
    for (const float y : {inf, -inf, nan}) EXPECT_TRUE(std::isnan(exp2_lean(y))) << y;
}

TEST(DspTanhPoly, WithinFloatRoundingOverTheWholeLineAndLanesMatchSingleValues) {
    // Every binade from the smallest subnormal to the largest float, both
    // signs, against tanh in double: the error in units of the result's
    // last place (of 2^-24 at least, where the result is near 1).
    double worst = 0;
    int checked = 0;
    for (double m = 1e-45; m < 3.4e38; m *= 1.0007) {
        for (const double sgn : {1.0, -1.0}) {
            const float x = static_cast<float>(sgn * m);
            const double want = std::tanh(static_cast<double>(x));
            const double ulp = std::max(std::abs(want), 1.0 / 16777216.0) / 8388608.0;
            const float got = tanh_poly(x);
            worst = std::max(worst, std::abs(static_cast<double>(got) - want) / ulp);
            ASSERT_LE(std::abs(got), 1.0f) << x;
            ASSERT_EQ(std::signbit(got), std::signbit(x)) << x;
            const Floats4 lanes = tanh_poly(Floats4{0.25f, x, -x, 3.0f});
            ASSERT_EQ(std::bit_cast<std::uint32_t>(lanes[1]), std::bit_cast<std::uint32_t>(got)) << x;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(lanes[2]), std::bit_cast<std::uint32_t>(tanh_poly(-x))) << x;
            ++checked;
        }
    }
    // The drive's and the output stage's working range, finely, around the
    // polynomial's edge at 0.625 above all.
    for (double v = -12.0; v <= 12.0; v += 0.0000731) {
        const float x = static_cast<float>(v);
        const double want = std::tanh(static_cast<double>(x));
        const double ulp = std::max(std::abs(want), 1.0 / 16777216.0) / 8388608.0;
        worst = std::max(worst, std::abs(static_cast<double>(tanh_poly(x)) - want) / ulp);
    }
    EXPECT_GT(checked, 100000);
    EXPECT_LT(worst, 2.0);  // the library's tanhf is within 1.3 here
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float in, out;
    } exact[] = {{0.0f, 0.0f}, {-0.0f, -0.0f}, {1e-45f, 1e-45f}, {-1e-30f, -1e-30f}, {1e-4f, 1e-4f},
                 {20.0f, 1.0f}, {-20.0f, -1.0f}, {3e38f, 1.0f}, {inf, 1.0f}, {-inf, -1.0f}};
    // A subnormal comes out as the float arithmetic keeps it: itself, or
    // zero of its sign where an earlier test of this process left the
    // denormals-are-zero mode on (as render threads run).
    volatile float one = 1.0f;
    for (const auto& c : exact)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(tanh_poly(c.in)), std::bit_cast<std::uint32_t>(c.out * one)) << c.in;
    EXPECT_TRUE(std::isnan(tanh_poly(nan)));
    EXPECT_TRUE(std::isnan(tanh_poly(Floats4{nan, 0.0f, 0.0f, 0.0f})[0]));
}

TEST(DspTables, SineTable) {
    const auto t = sine_table();
    ASSERT_EQ(t.size(), 2048u);
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_FLOAT_EQ(t[512], 1.0f);
    EXPECT_NEAR(t[1024], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(t[1536], -1.0f);
    EXPECT_EQ(sine_table().data(), t.data());  // built once, shared
}

TEST(DspTables, HalfbandTaps) {
    const auto h = halfband_taps();
    ASSERT_EQ(h.size(), 31u);
    float sum = 0.0f;
    for (float v : h) sum += v;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    for (int i = 0; i < 31; ++i) {
        EXPECT_FLOAT_EQ(h[i], h[30 - i]) << i;
        if (i != 15) {
            EXPECT_LT(h[i], h[15]) << i;
        }
        const int d = i - 15;
        if (d != 0 && d % 2 == 0) {
            EXPECT_EQ(h[i], 0.0f) << i;
        }
    }
}

TEST(DspLfo, Shapes) {
    const std::array<float, 8> pts = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
    struct Case {
        int shape;
        float phase, smoothing, expected;
    };
    const Case cases[] = {
        {0, 0.0f, 0, 0.0f},    {0, 0.5f, 0, 1.0f},     {1, 0.0f, 0, 0.0f},
        {1, 0.5f, 0, 1.0f},    {1, 0.75f, 0, 0.5f},    {2, 0.3f, 0, 0.3f},
        {3, 0.3f, 0, 0.7f},    {4, 0.49f, 0, 1.0f},    {4, 0.5f, 0, 0.0f},
        {5, 0.24f, 0, 1.0f},   {5, 0.25f, 0, 0.0f},    {6, 0.9f, 0, 0.8f},
        {7, 0.0f, 0, 0.2f},    {7, 1.0f, 0, 0.8f},
        // custom points: steps at smoothing 0, lines at 0.5, wrap to point 0
        {8, 0.0625f, 0.0f, 0.0f}, {8, 0.3f, 0.0f, 0.2f}, {8, 0.0625f, 0.5f, 0.05f},
        {9, 0.9375f, 0.5f, 0.35f}, {8, 0.0625f, 1.0f, 0.05f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(lfo_shape_value(c.shape, c.phase, pts, c.smoothing, 0.2f, 0.8f), c.expected,
                    1e-6f)
            << "shape " << c.shape << " phase " << c.phase;
    // A phase of 1 stays inside the eight points.
    EXPECT_NEAR(lfo_shape_value(8, 1.0f, pts, 0.0f, 0, 0), 0.7f, 1e-6f);
}

TEST(DspBiquad, DesignLimitsAndFlatPeak) {
    const BiquadSection flat = biquad_design(kBiquadPeaking, 1000.0, 0.0, 0.7, 48000.0);
    EXPECT_DOUBLE_EQ(flat.b0, 1.0);
    EXPECT_DOUBLE_EQ(flat.b1, flat.a1);
    EXPECT_DOUBLE_EQ(flat.b2, flat.a2);
    const BiquadSection top = biquad_design(kBiquadLowPass, 30000.0, 0.0, 0.7, 48000.0);
    const BiquadSection edge = biquad_design(kBiquadLowPass, 0.49 * 48000.0, 0.0, 0.7, 48000.0);
    EXPECT_EQ(top.b0, edge.b0);
    EXPECT_EQ(top.a1, edge.a1);
    const BiquadSection lowq = biquad_design(kBiquadHighPass, 500.0, 0.0, 0.0, 48000.0);
    const BiquadSection minq = biquad_design(kBiquadHighPass, 500.0, 0.0, 0.05, 48000.0);
    EXPECT_EQ(lowq.a2, minq.a2);
    // Pass-band gains: low-pass at DC, high-pass near Nyquist, shelves by gain.
    EXPECT_NEAR(biquad_magnitude(biquad_design(kBiquadLowPass, 1000, 0, 0.707, 48000), 1, 48000), 1.0, 1e-6);
    EXPECT_NEAR(biquad_magnitude(biquad_design(kBiquadHighPass, 1000, 0, 0.707, 48000), 23999, 48000), 1.0, 1e-4);
    EXPECT_NEAR(20 * std::log10(biquad_magnitude(biquad_design(kBiquadLowShelf, 200, 6, 0.707, 48000), 5, 48000)), 6.0, 0.05);
    EXPECT_NEAR(20 * std::log10(biquad_magnitude(biquad_design(kBiquadHighShelf, 2000, -6, 0.707, 48000), 20000, 48000)), -6.0, 0.1);
    EXPECT_NEAR(20 * std::log10(biquad_magnitude(biquad_design(kBiquadPeaking, 1000, 9, 1.0, 48000), 1000, 48000)), 9.0, 1e-6);
}

TEST(DspSvf, PrewarpClamps) {
    EXPECT_FLOAT_EQ(svf_prewarp(1.0f, 48000.0f), std::tan(kPi * 10.0f / 48000.0f));
    EXPECT_NEAR(svf_prewarp(40000.0f, 48000.0f), std::tan(kPi * 0.45f), 1e-5f);
    EXPECT_EQ(svf_prewarp(40000.0f, 48000.0f), svf_prewarp(21600.0f, 48000.0f));
}

TEST(DspSvf, BandSplitSumsToAllPassAndCrossesAtMinus6dB) {
    const float fs = 48000.0f, f = 1000.0f;
    const float g = svf_prewarp(f, fs);
    SvfState s;
    double peak_sum = 0, peak_low = 0, peak_high = 0;
    for (int i = 0; i < 48000; ++i) {
        const float x = std::sin(2.0f * kPi * f * static_cast<float>(i) / fs);
        const auto [lo, hi] = svf_tick(s, x, g);
        if (i > 24000) {
            peak_sum = std::max(peak_sum, std::abs(double(lo) + hi));
            peak_low = std::max(peak_low, std::abs(double(lo)));
            peak_high = std::max(peak_high, std::abs(double(hi)));
        }
    }
    EXPECT_NEAR(peak_sum, 1.0, 2e-3);
    EXPECT_NEAR(20 * std::log10(peak_low), -6.02, 0.05);
    EXPECT_NEAR(20 * std::log10(peak_high), -6.02, 0.05);
    // A stage that runs away restarts from zero.
    svf_tick(s, std::numeric_limits<float>::infinity(), g);
    for (float v : s.ic) EXPECT_TRUE(std::isfinite(v));
}

TEST(DspSvf, OversampledFilterCoefficient) {
    const float fs = 48000.0f;
    OversampledSvf a, b;
    oversampled_svf_tick(a, 0.0f, 10.0f, 0.0f, fs);
    oversampled_svf_tick(b, 0.0f, 20.0f, 0.0f, fs);
    EXPECT_EQ(a.coeff, b.coeff);
    oversampled_svf_tick(a, 0.0f, 30000.0f, 0.0f, fs);
    EXPECT_EQ(a.coeff, 0.6f);  // 0.45 * fs is past the 0.6 limit at 48 kHz
    oversampled_svf_tick(a, 0.0f, 18000.0f, 0.0f, fs);
    EXPECT_LT(a.coeff, 0.6f);
    oversampled_svf_tick(a, 0.0f, 18700.0f, 0.0f, fs);
    EXPECT_EQ(a.coeff, 0.6f);
    // The three outputs of one step from rest on a unit input, q = 2.
    for (const auto mode : {kSvfLowPass, kSvfHighPass, kSvfBandPass}) {
        OversampledSvf s;
        s.mode = mode;
        const float out = oversampled_svf_tick(s, 1.0f, 1000.0f, 0.0f, fs);
        const float f = 2.0f * std::sin(kPi * 1000.0f / (4.0f * fs));
        float low = 0, band = 0, hp = 0;
        for (int i = 0; i < 4; ++i) {
            hp = 1.0f - low - 2.0f * band;
            band += f * hp;
            low += f * band;
        }
        EXPECT_EQ(out, mode == kSvfLowPass ? low : mode == kSvfBandPass ? band : hp);
    }
}

TEST(DspDelayLine, FractionalReads) {
    DelayLine line(4);
    EXPECT_EQ(line.capacity(), 16u);  // at least 16
    for (int i = 1; i <= 10; ++i) line.write(static_cast<float>(i));
    EXPECT_FLOAT_EQ(delay_line_read(line, 1.0f), 10.0f);
    EXPECT_FLOAT_EQ(delay_line_read(line, 3.0f), 8.0f);
    EXPECT_FLOAT_EQ(delay_line_read(line, 0.0f), 10.0f);  // held to 1
    EXPECT_FLOAT_EQ(delay_line_read(line, std::numeric_limits<float>::quiet_NaN()), 10.0f);
    // Cubic through a straight ramp is the ramp.
    EXPECT_FLOAT_EQ(delay_line_read(line, 2.5f), 8.5f);
    EXPECT_FLOAT_EQ(delay_line_read(line, 100.0f), delay_line_read(line, 13.0f));
}

TEST(DspCurves, TimeCurvesWindowsAndRandom) {
    EXPECT_FLOAT_EQ(time_curve_short(0.0f), 0.02f);
    EXPECT_FLOAT_EQ(time_curve_short(1.0f), 40.96f);
    EXPECT_FLOAT_EQ(time_curve_short(7.0f), 40.96f);
    EXPECT_FLOAT_EQ(time_curve_long(-1.0f), 0.0005f);
    EXPECT_NEAR(time_curve_long(1.0f), 15.0f, 1e-4f);
    const auto w = hann_values(4, 0, 4);
    ASSERT_EQ(w.size(), 4u);
    EXPECT_NEAR(w[0], 0.5 - 0.5 * std::cos(2 * std::numbers::pi * 0.5 / 4), 1e-7);
    EXPECT_NEAR(w[1], w[2], 1e-7);
    EXPECT_EQ(hann_values(4, 2, 3).size(), 1u);
    EXPECT_TRUE(hann_values(0, 0, 3).empty());
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    const auto r = random_values(state, 10000);
    for (float v : r) {
        EXPECT_GE(v, 0.12f);
        EXPECT_LE(v, 0.88f);
    }
    std::uint64_t again = 0x9E3779B97F4A7C15ULL;
    EXPECT_EQ(random_values(again, 10000), r);
    EXPECT_EQ(again, state);
}

TEST(DspReverbLines, LengthsAndSaturation) {
    const unsigned bases[] = {1116, 556};
    const auto combs = make_reverb_lines<CombLine>(bases, 23, 48000.0f / 44100.0f);
    ASSERT_EQ(combs.size(), 2u);
    EXPECT_EQ(combs[0].line.size(), 1239u);
    EXPECT_EQ(combs[1].line.size(), 630u);
    EXPECT_EQ(combs[0].store, 0.0f);
    EXPECT_EQ(make_reverb_lines<AllPassLine>(bases, 0, 0.0f)[0].line.size(), 0u);
    EXPECT_EQ(make_reverb_lines<AllPassLine>(bases, 0, -1.0f)[1].line.size(), 0u);
}

TEST(DspPool, WorkerCounts) {
    struct Case {
        unsigned logical, workers;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 2}, Case{4, 3}, Case{9, 8},
                         Case{32, 8}})
        EXPECT_EQ(dsp_pool_threads_for(c.logical), c.workers) << c.logical;
}

// The workers a batch takes: one more than the fewest whose batch ends
// when all of them would (never more than all), the tasks handed out in order to the first thread
// free and the caller busy alongside first; the fewest alone where one item
// by itself, the dearest task or the work alongside, is the longest line.
TEST(DspPool, BatchWorkersAreOneMoreThanTheFewestThatKeepTheBatchsEnd) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> costs;
        std::uint64_t alongside;
        unsigned most, workers;
    };
    const Case cases[] = {
        {"one long line, the rest fit beside it on one worker: no spare", {800, 100, 100, 100, 100}, 0, 8, 1},
        {"the rest's line as long as the long one keeps the spare", {800, 200, 200, 200, 200}, 0, 8, 2},
        {"the rest's line just short of the long one: no spare", {800, 200, 200, 200, 199}, 0, 8, 1},
        {"the long one beside a line of its own length on two threads", {800, 400, 400, 400, 400}, 0, 8, 3},
        {"a long track and three a third of it", {3000, 1000, 1000, 1000}, 0, 8, 2},
        {"equal tasks need every thread", {100, 100, 100, 100, 100, 100, 100, 100}, 0, 7, 7},
        {"one task: the caller and one spare", {100}, 0, 8, 1},
        {"more threads than tasks", {100, 100, 100, 100, 100, 100, 100, 100}, 0, 64, 8},
        {"the caller's long work alongside leaves the tasks to one worker", {100, 100, 100, 100}, 1000, 8, 1},
        {"the work alongside as long as the tasks' line keeps the spare", {100, 100, 100, 100}, 400, 8, 2},
        {"the caller joins once its work alongside is done", {500, 300, 200, 100, 100, 100}, 200, 8, 3},
        {"a caller busy alongside as long as the tasks", {400, 400, 400, 400}, 400, 8, 5},
        {"nothing measured yet: every worker", {0, 0, 0}, 0, 4, 4},
        {"no workers to take", {5, 5}, 0, 0, 0},
        {"two lines of one length on two threads", {1000, 500, 500}, 0, 8, 2},
        {"a task that would end a moment later takes a worker more", {1000, 1000, 1}, 0, 8, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(dsp_pool_workers_for(c.costs, c.alongside, c.most), c.workers) << c.what;
}

// With a worker's cost, the workers a batch takes: of the fewest that keep
// its end, as many as make the end plus their cost least (ties to fewer),
// and one more beside them only while a task's line sets the end.
TEST(DspPool, BatchWorkersWorthTheirCost) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> costs;
        std::uint64_t alongside;
        unsigned most;
        std::uint64_t worker_ns;
        unsigned workers;
    };
    const std::vector<std::uint64_t> forty(40, 25000);
    const Case cases[] = {
        // Two workers end the tasks with the caller's 0.6 ms; a third would
        // be the spare the caller already is.
        {"forty light tracks beside a longer master stage", forty, 600000, 8, 100000, 2},
        // 0.4 ms on two workers, 0.3 on three and 0.25 on four, for 0.1 ms
        // each: two (ties to fewer), and a spare while the tasks set the end.
        {"the same tracks beside a shorter master stage", forty, 200000, 8, 100000, 3},
        {"a batch lighter than a worker stays on the caller", {30000, 20000, 10000}, 0, 8, 100000, 0},
        {"long lines keep the count and its spare", {3000000, 1000000, 1000000, 1000000}, 0, 8, 100000, 2},
        {"equal tasks each worth a worker", std::vector<std::uint64_t>(8, 1000000), 0, 7, 100000, 7},
        {"equal light tasks: one worker worth it, and a spare", std::vector<std::uint64_t>(8, 60000), 0, 7, 100000,
         2},
        {"the caller's work alongside sets the end: no spare", {400000, 300000, 300000}, 1000000, 8, 100000, 1},
        {"without a worker's cost, one more than the fewest", {800, 400, 400}, 0, 8, 0, 2},
        {"without a worker's cost, no spare beside one long line", {800, 100, 100, 100, 100}, 0, 8, 0, 1},
        // A kit of 3 ms beside tracks of 0.5 ms: one worker ends them with
        // the kit; a second would take nothing off the end.
        {"one long track sets the end: no spare", {3000000, 500000, 500000, 500000, 500000}, 0, 8, 100000, 1},
        {"two long tracks alike keep the spare", {3000000, 3000000, 500000, 500000}, 0, 8, 100000, 3},
        {"nothing measured yet: every worker", {0, 0, 0}, 0, 4, 100000, 4},
        {"no workers to take", {500000, 500000}, 0, 0, 100000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dsp_pool_workers_for(c.costs, c.alongside, c.most, c.worker_ns), c.workers) << c.what;
}

// The order a batch's tasks are handed out in: the dearest first, ties in
// index order, a task counted free after every dearer one and after the
// free ones before it.
TEST(DspPool, BatchOrderIsDearestFirstTiesByIndex) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> costs;
        std::vector<std::size_t> order;
    };
    const Case cases[] = {
        {"already in order", {30, 20, 10}, {0, 1, 2}},
        {"the long line last in the list goes first", {10, 10, 10, 900}, {3, 0, 1, 2}},
        {"ties keep their index order", {5, 7, 5, 7, 5}, {1, 3, 0, 2, 4}},
        {"a stage counted free stays after its groups", {40, 0, 50, 60, 0, 0}, {3, 2, 0, 1, 4, 5}},
        {"nothing measured yet: the order given", {0, 0, 0, 0}, {0, 1, 2, 3}},
        {"no tasks", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> order{99, 98};  // what a batch before left
        dsp_pool_dearest_first(c.costs, order);
        EXPECT_EQ(order, c.order) << c.what;
    }
}

// A worker starts with the first batch that takes it: none for batches on
// the caller alone, as many as a batch has tasks for beside the caller's
// own (all of them beside work alongside), never more than it may take.
TEST(DspPool, WorkersStartWithTheFirstBatchThatTakesThem) {
    struct Step {
        const char* what;
        std::size_t tasks;
        bool alongside;
        unsigned workers, started;
    };
    const Step steps[] = {
        {"a batch the caller takes alone", 5, false, 0, 0},
        {"one task runs on the caller", 1, false, 6, 0},
        {"two workers taken", 3, false, 2, 2},
        {"two tasks need one worker beside the caller", 2, false, 6, 2},
        {"beside work alongside every task is a worker's", 3, true, 3, 3},
        {"never more than the batch may take", 9, true, 4, 4},
        {"a wide batch starts the rest", 12, false, 6, 6},
        {"and no more than the pool has", 20, false, 9, 6},
    };
    DspPool pool(6);
    EXPECT_EQ(pool.thread_count(), 6u);
    EXPECT_EQ(pool.started_threads(), 0u);
    for (const Step& s : steps) {
        std::vector<std::atomic<int>> ran(s.tasks);
        int side = 0;
        const std::function<void(std::size_t)> task = [&](std::size_t i) { ran[i].fetch_add(1); };
        if (s.tasks == 1 && !s.alongside)
            pool.run(1, task);
        else
            pool.run(s.tasks, task, s.alongside ? std::function<void()>([&] { ++side; }) : nullptr, s.workers);
        EXPECT_EQ(pool.started_threads(), s.started) << s.what;
        EXPECT_EQ(pool.thread_count(), 6u) << s.what;
        EXPECT_EQ(side, s.alongside ? 1 : 0) << s.what;
        for (std::size_t i = 0; i < s.tasks; ++i) EXPECT_EQ(ran[i].load(), 1) << s.what << ", task " << i;
    }
}

// A batch handed out caller first: with workers to take it, the caller
// runs task 0 while a worker runs the work alongside (here task 0 waits
// until the work alongside has begun, which the caller cannot do itself
// meanwhile); without workers, without work alongside, or while the pool
// runs another caller's batch, it runs as run does. Every task and the
// work alongside run once, and a throw from either reaches the caller
// only after every other claim has finished.
TEST(DspPool, CallerFirstTakesTheFirstTaskBesideTheWorkAlongside) {
    enum class Throws { None, Alongside, FirstTask };
    struct Case {
        const char* what;
        unsigned pool, workers;
        std::size_t tasks;
        bool alongside, busy;
        Throws throws;
        bool split;  // task 0 on the caller, the work alongside elsewhere
    };
    const Case cases[] = {
        {"one worker, one task", 4, 1, 1, true, false, Throws::None, true},
        {"two workers, five tasks", 4, 2, 5, true, false, Throws::None, true},
        {"every worker, many tasks", 6, 6, 40, true, false, Throws::None, true},
        {"no workers: all on the caller, the work alongside first", 4, 0, 3, true, false, Throws::None, false},
        {"no work alongside", 4, 3, 6, false, false, Throws::None, false},
        {"the pool busy with another caller's batch", 4, 3, 4, true, true, Throws::None, false},
        {"the work alongside throws on a worker", 4, 2, 6, true, false, Throws::Alongside, true},
        {"the caller's task throws", 4, 2, 6, true, false, Throws::FirstTask, true},
    };
    for (const Case& c : cases) {
        DspPool pool(c.pool);
        for (int round = 0; round < 3; ++round) {
            std::vector<std::atomic<int>> ran(c.tasks);
            std::atomic<int> side{0};
            std::atomic<bool> side_began{false};
            std::thread::id first_on, side_on;
            const std::thread::id caller = std::this_thread::get_id();
            const std::function<void(std::size_t)> task = [&](std::size_t i) {
                if (i == 0) {
                    first_on = std::this_thread::get_id();
                    // A bound only so that a pool that leaves the work
                    // alongside to the caller fails instead of hanging.
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                    while (c.split && !side_began.load() && std::chrono::steady_clock::now() < until)
                        std::this_thread::yield();
                }
                ran[i].fetch_add(1);
                if (i == 0 && c.throws == Throws::FirstTask) throw std::runtime_error("task");
            };
            const std::function<void()> alongside = [&] {
                side_on = std::this_thread::get_id();
                side_began = true;
                side.fetch_add(1);
                if (c.throws == Throws::Alongside) throw std::runtime_error("alongside");
            };
            auto run = [&] { pool.run_caller_first(c.tasks, task, c.alongside ? alongside : nullptr, c.workers); };
            if (c.busy) {
                // Another thread's batch holds the pool until this one is done.
                std::atomic<bool> holding{false}, release{false};
                std::thread other([&] {
                    pool.run(
                        2,
                        [&](std::size_t) {
                            holding = true;
                            while (!release.load()) std::this_thread::yield();
                        },
                        nullptr, 1);
                });
                while (!holding.load()) std::this_thread::yield();
                run();
                release = true;
                other.join();
            } else if (c.throws != Throws::None) {
                EXPECT_THROW(run(), std::runtime_error) << c.what;
            } else {
                run();
            }
            for (std::size_t i = 0; i < c.tasks; ++i) EXPECT_EQ(ran[i].load(), 1) << c.what << ", task " << i;
            EXPECT_EQ(side.load(), c.alongside ? 1 : 0) << c.what;
            if (c.split) {
                EXPECT_EQ(first_on, caller) << c.what;
                EXPECT_NE(side_on, caller) << c.what;
            } else if (c.alongside) {
                EXPECT_EQ(side_on, caller) << c.what;
                if (c.workers == 0 || c.busy) {
                    EXPECT_EQ(first_on, caller) << c.what;
                }
            }
        }
        // The pool takes the next batch as before.
        std::atomic<int> after{0};
        pool.run(8, [&](std::size_t) { after.fetch_add(1); });
        EXPECT_EQ(after.load(), 8) << c.what;
    }
}

// Workers asleep on their words are woken for a batch: one whose tasks all
// wait until every thread it takes runs one of them ends only when each of
// its workers was woken (or found it still awake), and no more are woken.
TEST(DspPool, SleepingWorkersAreWokenForEveryWorkerTheBatchTakes) {
    struct Case {
        const char* what;
        unsigned pool, workers;
        bool alongside;
    };
    const Case cases[] = {
        {"one worker beside the caller", 4, 1, false},
        {"three of four", 4, 3, false},
        {"all six", 6, 6, false},
        {"five beside work alongside", 8, 5, true},
    };
    for (const Case& c : cases) {
        DspPool pool(c.pool);
        // Each thread the batch takes holds a task (the caller its work
        // alongside instead) until all of them do.
        const std::size_t tasks = c.alongside ? c.workers : c.workers + 1;
        auto batch = [&] {
            std::atomic<unsigned> arrived{0};
            std::atomic<bool> alone{false};
            auto hold = [&] {
                arrived.fetch_add(1);
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (arrived.load() < c.workers + 1)
                    if (std::chrono::steady_clock::now() >= until) {
                        alone = true;
                        break;
                    } else {
                        std::this_thread::yield();
                    }
            };
            pool.run(tasks, [&](std::size_t) { hold(); }, c.alongside ? std::function<void()>(hold) : nullptr,
                     c.workers);
            return !alone.load();
        };
        // The first batch starts the workers; the ones after find them asleep.
        EXPECT_TRUE(batch()) << c.what << ": the first batch";
        EXPECT_EQ(pool.wake_count(), 0u) << c.what;
        for (int round = 1; round <= 3; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            const std::uint64_t woken = pool.wake_count();
            EXPECT_TRUE(batch()) << c.what << ": round " << round;
            // A worker still polling joins without a wake-up.
            EXPECT_LE(pool.wake_count() - woken, c.workers) << c.what << ": round " << round;
        }
        EXPECT_EQ(pool.widest_batch(), c.workers) << c.what;
        // A caller done with its share long before the workers sleeps on
        // the batch's count: the last task's thread wakes it.
        std::atomic<unsigned> ended{0};
        pool.run(
            tasks,
            [&](std::size_t i) {
                if (i > 0 || c.alongside) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ended.fetch_add(1);
            },
            nullptr, c.workers);
        EXPECT_EQ(ended.load(), tasks) << c.what;
    }
}

// Renders a small "project" of independent tracks, each through its own
// effects, and returns all the tracks' output.
std::vector<std::vector<float>> render_tracks(DspPool* pool) {
    const char* chains[] = {"Reverb", "Chorus", "Delay", "Compressor", "EQ", "Drive"};
    constexpr std::size_t kTracks = 12;
    std::vector<std::vector<float>> out(kTracks, std::vector<float>(2 * 4096));
    auto task = [&](std::size_t t) {
        auto fx = make_effect(chains[t % 6], 48000.0f);
        auto fx2 = make_effect(chains[(t + 1) % 6], 48000.0f);
        auto& buf = out[t];
        for (std::size_t i = 0; i < buf.size(); ++i)
            buf[i] = std::sin(0.001f * static_cast<float>(i * (t + 1))) * 0.5f;
        for (std::size_t b = 0; b < buf.size(); b += 128) {
            fx->process(std::span<float>(buf).subspan(b, 128));
            fx2->process(std::span<float>(buf).subspan(b, 128));
        }
    };
    if (pool)
        pool->run(kTracks, task);
    else
        for (std::size_t t = 0; t < kTracks; ++t) task(t);
    return out;
}

TEST(DspPool, SameBitsForAnyWorkerCount) {
    const auto alone = render_tracks(nullptr);
    DspPool none(0), one(1), many(5);
    EXPECT_EQ(render_tracks(&none), alone);
    EXPECT_EQ(render_tracks(&one), alone);
    for (int round = 0; round < 5; ++round) EXPECT_EQ(render_tracks(&many), alone);
    if (DspPool* shared = dsp_pool()) {
        EXPECT_EQ(render_tracks(shared), alone);
    }
    many.run(0, [](std::size_t) { FAIL(); });
}

TEST(DspPool, BatchesSmallerThanThePoolFinishAfterTheWorkersSleep) {
    // Batches far enough apart that the workers go to sleep, of fewer tasks
    // than workers and of more: only as many sleepers are woken as there
    // are tasks for, and each batch must still run every task once, on
    // more than the calling thread when a task waits for a second thread.
    DspPool pool(6);
    for (std::size_t n : {2, 3, 1, 7, 2, 12, 2}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::vector<std::atomic<int>> ran(n);
        pool.run(n, [&](std::size_t i) { ran[i].fetch_add(1); });
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(ran[i].load(), 1) << n << " tasks, task " << i;
    }
    // Two tasks that each wait for the other: both must be running at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::atomic<int> arrived{0};
    std::atomic<bool> alone{false};
    pool.run(2, [&](std::size_t) {
        arrived.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (arrived.load() < 2)
            if (std::chrono::steady_clock::now() >= until) {
                alone = true;
                break;
            } else {
                std::this_thread::yield();
            }
    });
    EXPECT_FALSE(alone.load());
}

}  // namespace
}  // namespace tovu::daw
