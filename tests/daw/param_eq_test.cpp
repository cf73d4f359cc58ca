/*
 * Drives ParamEq through named settings in 0..1 and checks the stored bands, the level curve and
 * the audio that process changes in place. Where a test reads a band's active flag or filter
 * memory after changing a setting, it calls recompute first; process, level_db and meters are
 * called straight after set_param. Audio blocks are interleaved left and right. The last test
 * leaves the equaliser and feeds an impulse to the band splitter svf_tick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "daw/dsp/svf.h"
#include "daw/fx/effect_factory.h"
#include "daw/fx/param_eq.h"

namespace tovu::daw {
namespace {

// Nine hand-picked values and 200 sine samples make 209, an odd count, so the last sample has no
// partner. The values beyond 8, the NaN, the infinity, the denormal and the negative zero would
// each show a stray clamp, flush or addition in a path that should do nothing.
std::vector<float> awkward_block() {
    std::vector<float> b = {0.5f, -0.25f, 9.0f, -9.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), 1e-40f, -0.0f, 0.3f};
    for (int i = 0; i < 200; ++i) b.push_back(std::sin(0.37f * static_cast<float>(i)));
    return b;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(ParamEq, FlatEqIsBitExact) {
    // Both the bare object and the factory's (whose default table leaves
    // every band silent and the trim at 0 dB).
    ParamEq bare(48000.0f);
    auto made = make_effect("Param EQ", 48000.0f);
    // The cast gives both list elements the same pointer type, which the braced list needs.
    for (Effect* fx : {static_cast<Effect*>(&bare), made.get()}) {
        const auto in = awkward_block();
        auto b = in;
        fx->process(b);
        EXPECT_TRUE(same_bits(b, in));
    }
}

TEST(ParamEq, ParameterMappings) {
    ParamEq eq(44100.0f);
    eq.set_param("b1 type", 1.0f);
    eq.set_param("b1 ch", 1.0f);
    eq.set_param("b1 freq", 1.0f);
    // The gain runs over 36 dB: 0 gives -18, 1 gives +18, and 0.75 gives 36 * 0.75 - 18 = +9 dB.
    eq.set_param("b1 gain", 0.0f);
    eq.set_param("b1 q", 1.0f);
    eq.set_param("b6 type", 0.5f);
    eq.set_param("out", 1.0f);
    const auto& b1 = eq.bands()[0];
    EXPECT_EQ(b1.type, 7u);
    EXPECT_EQ(b1.channel, 2u);
    EXPECT_FLOAT_EQ(b1.freq, 20480.0f);
    EXPECT_FLOAT_EQ(b1.gain, -18.0f);
    EXPECT_FLOAT_EQ(b1.q, 10.0f);
    EXPECT_EQ(eq.bands()[5].type, 4u);
    EXPECT_FLOAT_EQ(eq.trim_db(), 12.0f);
    // Values are held to 0..1; non-finite ones are ignored.
    eq.set_param("b2 gain", 3.0f);
    EXPECT_FLOAT_EQ(eq.bands()[1].gain, 18.0f);
    eq.set_param("b2 gain", std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(eq.bands()[1].gain, 18.0f);
    // Names that are not band settings change nothing.
    for (const char* bad : {"b0 type", "b7 type", "bx type", "b1type", "b1 Type", "b1  type",
                            "b type", "b1 ", "B1 type", "b1 types", "b99999999999 type"})
        eq.set_param(bad, 0.99f);
    EXPECT_EQ(eq.bands()[0].type, 7u);
    for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(eq.bands()[i].channel, 0u);
}

TEST(ParamEq, TinyBellGainIsInactive) {
    ParamEq eq(48000.0f);
    eq.set_param("b3 type", 0.15f);  // bell
    // The offset from the middle is 0.005 dB on the 36 dB range, small enough that the band counts
    // as inactive although its gain is not exactly zero.
    eq.set_param("b3 gain", 0.5f + 0.005f / 36.0f);
    eq.recompute();
    EXPECT_EQ(eq.bands()[2].active, 0u);
    EXPECT_NEAR(eq.level_db(1000.0f), 0.0f, 1e-6f);
    eq.set_param("b3 gain", 0.75f);  // +9 dB
    // No recompute comes between the setting and this call, so level_db has to take up the pending
    // change itself.
    EXPECT_NEAR(eq.level_db(1000.0f), 9.0f, 1e-3f);
}

TEST(ParamEq, CurveOfAFlatEqWithTrim) {
    ParamEq eq(48000.0f);
    eq.set_param("out", 0.75f);
    const auto curve = eq.meters();
    ASSERT_EQ(curve.size(), 64u);
    // The 0.75 setting is a trim of +6 dB. A plot value of 0.625 fits a scale with 0 dB at 0.5 and
    // 48 dB from bottom to top: 0.5 + 6 / 48.
    for (float v : curve) EXPECT_FLOAT_EQ(v, 0.625f);
    // A low cut shows as a curve rising from 0 to the trim.
    eq.set_param("b1 type", 0.8f);  // 24 dB high-pass
    eq.set_param("b1 freq", 0.3f);  // 160 Hz
    const auto cut = eq.meters();
    EXPECT_EQ(cut[0], 0.0f);
    EXPECT_NEAR(cut[63], 0.625f, 1e-3f);
}

TEST(ParamEq, MidOnlyLowPassKeepsTheSide) {
    ParamEq eq(48000.0f);
    eq.set_param("b1 type", 0.7f);   // 12 dB low-pass
    eq.set_param("b1 freq", 0.3f);
    eq.set_param("b1 ch", 0.5f);     // mid
    ASSERT_EQ(eq.bands()[0].type, 5u);
    ASSERT_EQ(eq.bands()[0].channel, 1u);
    std::vector<float> b(2 * 4800);
    // Only the left channel is filled, so mid and side both carry signal. A step of 0.9 radians
    // per sample is about 6.9 kHz at 48 kHz, far above the 160 Hz corner.
    for (std::size_t f = 0; f < 4800; ++f) b[2 * f] = 0.5f * std::sin(0.9f * static_cast<float>(f));
    const auto in = b;
    eq.process(b);
    // Left minus right is the side signal, which a mid-only band must leave alone from the first
    // frame on. The sum is checked only from frame 2400, after the filter has settled.
    for (std::size_t f = 0; f < 4800; ++f)
        ASSERT_NEAR(b[2 * f] - b[2 * f + 1], in[2 * f] - in[2 * f + 1], 1e-6f) << f;
    // The mid's high frequencies are gone: what remains is the side alone.
    for (std::size_t f = 2400; f < 4800; ++f) ASSERT_NEAR(b[2 * f] + b[2 * f + 1], 0.0f, 0.02f) << f;
}

TEST(ParamEq, ChangingTheShapeKeepsFilterMemory) {
    ParamEq eq(48000.0f);
    eq.set_param("b2 type", 0.15f);  // bell
    eq.set_param("b2 gain", 0.9f);
    std::vector<float> b(512, 0.4f);
    eq.process(b);
    // Taken after a block of constant input, so the memory is non-zero and a reset would be
    // noticed.
    const double s1 = eq.bands()[1].sections[0].a_s1;
    ASSERT_NE(s1, 0.0);
    eq.set_param("b2 type", 0.8f);  // 24 dB high-pass
    eq.recompute();
    // Exact equality is right here: no audio runs between the two reads, so recompute may replace
    // coefficients but not touch the state.
    EXPECT_EQ(eq.bands()[1].sections[0].a_s1, s1);
    eq.set_param("b2 type", 0.15f);
    eq.recompute();
    EXPECT_EQ(eq.bands()[1].sections[0].a_s1, s1);
}

TEST(ParamEq, OutputIsSafeAndOddSampleLeft) {
    ParamEq eq(48000.0f);
    eq.set_param("out", 1.0f);  // +12 dB
    // Two full frames and one odd sample. At +12 dB the gain is 10^0.6, about 3.98, so 4.0 would
    // reach 15.9 and is held at 8, while 0.1 becomes about 0.398. The NaN turns into 0 and the
    // unpaired 7.0 gets no gain.
    std::vector<float> b = {std::numeric_limits<float>::quiet_NaN(), 4.0f, -4.0f, 0.1f, 7.0f};
    eq.process(b);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(b[1], 8.0f);
    EXPECT_EQ(b[2], -8.0f);
    EXPECT_NEAR(b[3], 0.1f * std::pow(10.0f, 0.6f), 1e-6f);
    EXPECT_EQ(b[4], 7.0f);
}

TEST(BandSplit, ImpulseSumsBackToAnAllPassCopy) {
    // low + high is an all-pass copy: same energy as the input, all bands kept.
    for (float f : {100.0f, 1000.0f, 8000.0f}) {
        SvfState s;
        const float g = svf_prewarp(f, 48000.0f);
        double energy = 0.0, lo_energy = 0.0, hi_energy = 0.0;
        // One second of samples lets the response die away. An all-pass has gain 1 at each
        // frequency, so the impulse's energy of 1 must come back in the sum, whatever the split
        // frequency.
        for (int i = 0; i < 48000; ++i) {
            const auto [lo, hi] = svf_tick(s, i == 0 ? 1.0f : 0.0f, g);
            energy += (double(lo) + hi) * (double(lo) + hi);
            lo_energy += double(lo) * lo;
            hi_energy += double(hi) * hi;
        }
        EXPECT_NEAR(energy, 1.0, 1e-4) << f;
        EXPECT_GT(lo_energy, 1e-3) << f;
        EXPECT_GT(hi_energy, 1e-3) << f;
    }
}

}  // namespace
}  // namespace tovu::daw
