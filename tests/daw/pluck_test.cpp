// Tovu Pluck: sizes, strumming, voice stealing, parameters and presets, the
// randomiser, the preview, the body and sympathetic banks, and a plucked
// note that sounds at its pitch and dies away.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "daw/inst/instrument_factory.h"
#include "daw/inst/pluck.h"

using namespace tovu::daw;

namespace {

std::vector<float> pluck_render(TovuPluck& p, std::size_t frames) {
    std::vector<float> b(2 * frames, 0.0f);
    p.render(b);
    return b;
}

TEST(Pluck, LineCapacityFollowsTheRate) {
    const std::pair<float, std::size_t> cases[] = {
        {8000.0f, 512}, {22050.0f, 1024}, {44100.0f, 2048}, {48000.0f, 2048},
        {88200.0f, 4096}, {96000.0f, 4096}, {192000.0f, 8192}, {1000.0f, 512}, {1e6f, 8192}};
    for (auto [sr, n] : cases) EXPECT_EQ(TovuPluck(sr, 1).line_capacity(), n) << sr;
    auto inst = make_instrument("pluck", 48000.0f);
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->name(), "Tovu Pluck");
    EXPECT_EQ(inst->params().size(), 23u);
    EXPECT_EQ(inst->preset_names().size(), 26u);
}

TEST(Pluck, StringDelayStopsSixSamplesShortOfTheBuffer) {
    // A 20 Hz string in a 16-sample line asks for far more delay than fits:
    // the delay to realise is 10 samples, 9 whole and a full sample of
    // fractional all-pass (coefficient 0).
    StringLine line;
    line.buffer.assign(16, 0.0f);
    line.mask = 15;
    PluckSettings s{};
    s.decay_time = 1.0f;
    tune_pluck_string(line, 20.0f, 48000.0f, s, 0.0f);
    EXPECT_EQ(line.delay_int, 9u);
    EXPECT_FLOAT_EQ(line.frac_coef, 0.0f);
}

TEST(Pluck, StrumDelaysChordNotesAndANewChordStartsAtOnce) {
    TovuPluck p(48000.0f, 20);
    p.set_param("strum", 1.0f);
    p.note_on(60, 1.0f);
    pluck_render(p, 240);  // 5 ms
    p.note_on(64, 1.0f);
    EXPECT_EQ(p.strum_delay(1), 2160u);
    pluck_render(p, 240);
    p.note_on(67, 1.0f);
    EXPECT_EQ(p.strum_delay(2), 4320u);
    pluck_render(p, 960);  // 20 ms
    p.note_on(72, 1.0f);
    EXPECT_EQ(p.strum_delay(3), 0u);
}

TEST(Pluck, TwentyFirstNoteTakesTheOldestVoice) {
    TovuPluck p(48000.0f, 20);
    for (int k = 0; k < 20; ++k) p.note_on(static_cast<std::uint8_t>(40 + k), 0.8f);
    EXPECT_EQ(p.active_voices(), 20u);
    p.note_on(100, 0.8f);
    EXPECT_EQ(p.active_voices(), 20u);
    // A velocity of 0 is a note-off.
    p.note_on(100, 0.0f);
    p.all_notes_off();
    EXPECT_EQ(p.active_voices(), 0u);
}

TEST(Pluck, ParametersAndPresets) {
    TovuPluck p(48000.0f);
    p.set_param("tone", 1.7f);
    EXPECT_EQ(p.get_param("tone"), 1.0f);
    p.set_param("tone", NAN);
    EXPECT_EQ(p.get_param("tone"), 1.0f);
    EXPECT_FALSE(p.get_param("Tone"));
    p.load_preset("nYLON gUITAR");
    EXPECT_EQ(p.get_param("tone"), 0.45f);
    p.load_preset("Nylon Guitar ");
    EXPECT_EQ(p.get_param("tone"), 0.45f);
    p.load_preset("BANJO");
    EXPECT_EQ(p.get_param("type"), 0.1f);
    EXPECT_EQ(p.get_param("bodytype"), 1.0f);
    p.load_preset("Tanpura Drone");
    const float expect[] = {130.81f, 196.0f, 261.63f, 392.0f, 523.25f, 196.0f,
                            261.63f, 392.0f, 130.81f, 261.63f, 196.0f, 523.25f};
    const auto f = p.resonator_frequencies();
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(f[k], expect[k], 0.05f) << k;
}

TEST(Pluck, RandomiserIsRepeatableAndKeepsItsLimits) {
    for (std::uint32_t seed : {0u, 1u, 7u, 12345u, 0xFFFFFFFFu}) {
        TovuPluck a(48000.0f, 1), b(48000.0f, 1);
        EXPECT_TRUE(a.randomize(seed));
        b.randomize(seed);
        const ParamViews pa = a.params(), pb = b.params();
        for (std::size_t i = 0; i < pa.size(); ++i) EXPECT_EQ(pa[i].value, pb[i].value);
        const float decay = *a.get_param("decay");
        EXPECT_GE(decay, 0.1f);
        EXPECT_LE(decay, 0.95f);
        const float level = *a.get_param("level");
        bool from_a_preset = false;
        for (std::size_t i = 0; i < kPluckPresetCount; ++i)
            if (pluck_preset_values(i)[20] == level && pluck_preset_values(i)[22] == *a.get_param("root"))
                from_a_preset = true;
        EXPECT_TRUE(from_a_preset);
        const float scale = *a.get_param("scale") * 3.0f;
        EXPECT_NEAR(scale, std::round(scale), 1e-5f);
    }
}

TEST(Pluck, PreviewShowsOnePeriodScaledToPointNine) {
    TovuPluck p(48000.0f);
    const std::vector<float> w = p.plot("wave", 64);
    ASSERT_EQ(w.size(), 64u);
    float peak = 0.0f;
    for (float v : w) peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 0.9f + 1e-6f);
    EXPECT_GT(peak, 0.3f);
    EXPECT_TRUE(p.plot("wave", 0).empty());
    EXPECT_TRUE(p.plot("filter", 64).empty());
}

// The zero crossings of a plucked A3 fall at 220 Hz, the sound dies away
// after release, and the output never passes 2.
TEST(Pluck, PluckedNoteSoundsAtItsPitchAndFades) {
    TovuPluck p(48000.0f);
    p.set_param("vibrato", 0.0f);
    p.note_on(57, 1.0f);
    std::vector<float> b = pluck_render(p, 48000);
    // The lag of the strongest autocorrelation between 100 and 400 Hz.
    std::size_t best = 0;
    double best_sum = -1e30;
    for (std::size_t lag = 120; lag <= 480; ++lag) {
        double s = 0.0;
        for (std::size_t i = 12000; i < 36000; ++i) s += double(b[2 * i]) * b[2 * (i + lag)];
        if (s > best_sum) best_sum = s, best = lag;
    }
    EXPECT_NEAR(48000.0 / double(best), 220.0, 2.0);
    float peak = 0.0f;
    for (float v : b) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 2.0f);
    p.note_off(57);
    pluck_render(p, 48000 * 3);
    EXPECT_EQ(p.active_voices(), 0u);
}

TEST(Pluck, LoudChordIsSoftLimitedAndOddTailUntouched) {
    TovuPluck p(44100.0f);
    p.set_param("level", 1.0f);
    p.set_param("body", 1.0f);
    for (int k : {40, 47, 52, 55, 59, 64}) p.note_on(static_cast<std::uint8_t>(k), 1.0f);
    std::vector<float> b(2 * 4410 + 1, 0.0f);
    b.back() = 7.0f;
    p.render(b);
    for (std::size_t i = 0; i + 1 < b.size(); ++i) ASSERT_LE(std::fabs(b[i]), 2.0f);
    EXPECT_EQ(b.back(), 7.0f);
    std::vector<float> one = {3.0f};
    p.render(one);
    EXPECT_EQ(one[0], 3.0f);
}

TEST(Pluck, ExtremeKeysAndRatesStayFinite) {
    for (float sr : {8000.0f, 192000.0f}) {
        TovuPluck p(sr);
        p.load_preset("Sitar");
        p.note_on(0, 1.0f);
        p.note_on(127, 1.0f);
        p.note_bend(127, 48.0f);
        std::vector<float> b = pluck_render(p, 4096);
        for (float v : b) ASSERT_TRUE(std::isfinite(v));
    }
}

// The bridge buzz folds only the positive side of a string, so a buzzing
// string carries an offset. The voice blocker drains it per sample, over
// about 2000 samples at any rate: 1600 samples after the pluck the output's
// mean is still at least 0.3 of its RMS at 8 kHz as at 48 kHz.
TEST(Pluck, BuzzOffsetDrainsOverTheSameSampleCountAtEveryRate) {
    for (float sr : {8000.0f, 48000.0f}) {
        TovuPluck p(sr, 1);
        for (auto [name, v] : {std::pair{"body", 0.0f}, {"sympathetic", 0.0f}, {"level", 0.5f}, {"width", 0.0f},
                               {"buzz", 0.9f}, {"decay", 1.0f}, {"noise", 0.0f}})
            p.set_param(name, v);
        p.note_on(36, 1.0f);
        const std::vector<float> b = pluck_render(p, 1600);
        double sum = 0.0, sq = 0.0;
        for (std::size_t i = 0; i < 1600; ++i) sum += b[2 * i], sq += double(b[2 * i]) * b[2 * i];
        EXPECT_LT(sum / 1600.0 / std::sqrt(sq / 1600.0), -0.3) << sr;
    }
}

}  // namespace
