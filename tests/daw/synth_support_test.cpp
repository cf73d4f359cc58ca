// The shared synthesizer tables: tempo divisions, basic wave partials and
// the reading of one patch key=value pair.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "daw/inst/synth_support.h"

namespace tovu::daw {
namespace {

// Zero, tiny, negative and NaN settings mean no division, and settings above 1 stay at the longest
// one, 16 beats. The optionals are compared exactly; 0.6666667 is two thirds of a beat, the length
// of a quarter-note triplet.
TEST(SynthSupport, DivisionBeats) {
    struct Case {
        float x;
        std::optional<float> beats;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case c : {Case{0.0f, std::nullopt}, Case{0.03f, std::nullopt}, Case{-1.0f, std::nullopt},
                         Case{nan, std::nullopt}, Case{0.5f, 0.6666667f}, Case{1.0f, 16.0f},
                         Case{1e30f, 16.0f}, Case{1.0f / 16.0f, 0.125f}})
        EXPECT_EQ(division_beats(c.x), c.beats) << c.x;
    EXPECT_EQ(kTempoDivisions[7].name, "1/4T");
}

// The index is the harmonic number, so entry 0 is expected to be zero. For shape 3 with false,
// harmonic 3 has size 1/3² and a negative sign: -1/9.
TEST(SynthSupport, WavePartials) {
    EXPECT_FLOAT_EQ(wave_partials(3, true)[4], 0.01f);
    EXPECT_FLOAT_EQ(wave_partials(3, true)[5], 1.0f / std::sqrt(5.0f));
    EXPECT_FLOAT_EQ(wave_partials(3, true)[1], 1.0f);
    EXPECT_FLOAT_EQ(wave_partials(3, false)[3], -1.0f / 9.0f);
    EXPECT_FLOAT_EQ(wave_partials(0, true)[2], 0.0f);
    EXPECT_FLOAT_EQ(wave_partials(0, false)[32], 1.0f / 32.0f);
    EXPECT_LT(wave_partials(1, true)[3], 0.0f);  // multiples of 3 flip
    for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(wave_partials(s, false)[0], 0.0f);
}

// Underscores in the key become spaces. The value must be a number from its first character on:
// words, a leading space and empty text give no pair.
TEST(SynthSupport, PatchParamPair) {
    const auto p = patch_param_pair("l1_len", "0.200");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->first, "l1 len");
    EXPECT_FLOAT_EQ(p->second, 0.2f);
    EXPECT_FALSE(patch_param_pair("on", "on").has_value());
    EXPECT_FALSE(patch_param_pair("a", " 0.5").has_value());
    EXPECT_FALSE(patch_param_pair("a", "").has_value());
}

}  // namespace
}  // namespace tovu::daw
