/*
 * Checks two audio effects: ColourBass, which turns linked keys into a chord and tunes resonators
 * to it, and Digitize, which mixes several degrading stages. The tests set a link or parameters,
 * run interleaved stereo audio through the effect and then read its state back through queries,
 * meters and note lists or measure the output. Order matters for ColourBass, as its chord is read
 * after a block has been processed. Input is a constant, silence or repeatable noise, so expected
 * values can be exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "daw/fx/colour_bass.h"
#include "daw/fx/digitize.h"
#include "daw/fx/effect_factory.h"
#include "signal_check.h"

namespace tovu::daw {
namespace {

using test::kRate;

// Repeatable noise with two samples a frame, between -0.2 and 0.2. The seed must not be zero,
// since the shifts would then leave it at zero and give a constant.
std::vector<float> colour_noise(std::size_t frames, std::uint32_t seed = 99) {
    std::vector<float> out(2 * frames);
    for (float& v : out) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        v = 0.4f * (static_cast<float>(seed) / 4294967296.0f - 0.5f);
    }
    return out;
}

TEST(ColourBass, ChordFromKeys) {
    struct Case {
        std::vector<std::uint8_t> keys;
        const char* chord;
    };
    // A single key is completed with its fifth: 40 is an E, and seven semitones up is a B. Two or
    // more keys are taken as they are, and no keys give an empty text.
    const Case cases[] = {{{60, 64, 67}, "C E G"}, {{40}, "E B"}, {{61, 70}, "C# Bb"}, {{}, ""}};
    for (const Case& c : cases) {
        auto fx = test::made<ColourBass>("Colour Bass");
        fx->set_link(c.keys, 0.0, 4.0);
        std::vector<float> block(128, 0.0f);
        fx->process(block);
        EXPECT_EQ(fx->query("chord"), c.chord);
        EXPECT_EQ(colour_bass_chord_text(*fx), c.chord);
        EXPECT_EQ(fx->query("other"), "");
    }
    auto fx = test::made<ColourBass>("Colour Bass");
    const std::uint8_t e[] = {40};
    fx->set_link(e, 0.0, 4.0);
    std::vector<float> block(128, 0.0f);
    fx->process(block);
    const auto m = fx->meters();
    // The meters are indexed by pitch class, C being 0, so E lights index 4 and B index 11 while C
    // stays dark.
    ASSERT_EQ(m.size(), 13u);
    EXPECT_EQ(m[4], 1.0f);
    EXPECT_EQ(m[11], 1.0f);
    EXPECT_EQ(m[0], 0.0f);
    fx->set_link({}, 4.0, 8.0);  // silence keeps the chord
    fx->process(block);
    EXPECT_EQ(fx->query("chord"), "E B");
}

TEST(ColourBass, NoteListsByMode) {
    ColourBass comb(kRate);
    comb.set_param("mode", 1.0f);
    std::vector<std::uint8_t> all;
    for (std::uint8_t k = 48; k < 60; ++k) all.push_back(k);
    comb.set_link(all, 0.0, 4.0);
    std::vector<float> block(128, 0.0f);
    comb.process(block);
    // The keys supply only their pitch classes, so the notes start at 36 although the lowest key
    // is 48. With all twelve classes present this mode stops after six notes.
    EXPECT_EQ(comb.target_notes(), (std::vector<float>{36, 37, 38, 39, 40, 41}));

    // The low sample rate brings the frequency limit down to 3360 Hz. Note 103, at about 3136 Hz,
    // still fits; the next one, 108, would be about 4186 Hz.
    ColourBass low_rate(8000.0f);
    low_rate.set_param("low", 1.0f);  // MIDI 60
    low_rate.set_param("span", 1.0f); // five octaves
    const std::uint8_t c[] = {60};  // C, with G added
    low_rate.set_link(c, 0.0, 4.0);
    low_rate.process(block);
    // 3520 Hz and up lie beyond 0.42 x 8000 Hz: C8 (108) is left out.
    EXPECT_EQ(low_rate.target_notes(), (std::vector<float>{60, 67, 72, 79, 84, 91, 96, 103}));
}

TEST(ColourBass, LinkFollowsTheSettings) {
    ColourBass fx(kRate);
    ASSERT_TRUE(fx.link().has_value());
    EXPECT_EQ(fx.link()->kind, 1);
    fx.set_link({}, 2.0, 6.0);
    fx.set_param("follow", 1.0f);
    fx.set_param("track", 0.5f);
    EXPECT_EQ(fx.link()->kind, 2);
    EXPECT_EQ(fx.link()->track, 16);
    // Changing the followed source discards the span, which belonged to the old one. NaN marks it
    // as unknown and has to be tested with isnan, as it equals nothing, itself included.
    EXPECT_TRUE(std::isnan(fx.link()->span_start));
    fx.set_link({}, 3.0, 7.0);
    fx.set_param("follow", 1.0f);
    fx.set_param("track", 0.5f);
    EXPECT_EQ(fx.link()->span_start, 3.0);  // the same settings keep the span
}

// Until a chord arrives the gate is shut and the output is the input; with a
// chord the resonators colour noise towards the chord's notes.
TEST(ColourBass, TunesNoiseToTheChord) {
    auto fx = test::made<ColourBass>("Colour Bass");
    auto audio = colour_noise(4800);
    const auto dry = audio;
    fx->process(audio);
    EXPECT_EQ(audio, dry);
    const std::uint8_t a[] = {57};  // A: A and E
    fx->set_link(a, 0.0, 4.0);
    fx->set_param("keep lo", 0.0f);
    auto wet = colour_noise(48000, 7);
    test::run_blocks(*fx, wet);
    // Correlates the left channel with a sine and a cosine at one frequency, so the result does
    // not depend on phase. The first half is skipped to let the resonators build up.
    auto level = [&](double freq) {
        double re = 0.0, im = 0.0;
        for (std::size_t i = 24000; i < 48000; ++i) {
            const double ph = 2.0 * std::numbers::pi * freq * i / kRate;
            re += wet[2 * i] * std::cos(ph);
            im += wet[2 * i] * std::sin(ph);
        }
        return std::hypot(re, im);
    };
    // The noise favours neither frequency, so a threefold difference has to come from the tuning.
    EXPECT_GT(level(110.0), 3.0 * level(123.47));  // A2 rings, B2 does not
}

TEST(Digitize, StageTargetsAndMeters) {
    Digitize fx(kRate);
    EXPECT_EQ(fx.meters(), std::vector<float>(7, 0.0f));
    // These are the mix targets derived from the settings, available before any audio runs, while
    // the meters above still read zero.
    const auto t = fx.band_mix();
    // transform 0.7: voicing full, codec S(1) x 0.6, crush S(0.636..), robot 0.
    EXPECT_FLOAT_EQ(t[0], 1.0f);
    EXPECT_FLOAT_EQ(t[1], 0.6f);
    EXPECT_EQ(t[2], 0.0f);
    EXPECT_EQ(fx.param_by_name("bits"), 0.4f);
    EXPECT_EQ(fx.param_by_name("noise"), 0.0f);
    fx.set_param("character", 0.1f);
    EXPECT_EQ(fx.band_mix()[0], 0.0f);
    std::vector<float> audio(2 * 4800, 0.1f);
    fx.process(audio);
    // The meter shows the gliding value, not the target: it climbs from 0 towards 0.6 and must not
    // overshoot.
    const auto m = fx.meters();
    EXPECT_GT(m[1], 0.5f);  // 100 ms of gliding: most of the way
    EXPECT_LE(m[1], 0.6f);
}

TEST(Digitize, TransformZeroPassesTheInput) {
    Digitize fx(kRate);
    fx.set_param("transform", 0.0f);
    auto audio = colour_noise(4000);
    const auto dry = audio;
    test::run_blocks(fx, audio);
    for (std::size_t i = 0; i < audio.size(); ++i) ASSERT_FLOAT_EQ(audio[i], dry[i]);
}

TEST(Digitize, FftRoundTripAndSeededRuns) {
    Digitize fx(kRate);
    std::vector<float> re(512), im(512, 0.0f);
    for (std::size_t i = 0; i < 512; ++i) re[i] = std::sin(0.3f * i) + 0.1f * (i % 5);
    const auto orig = re;
    // Works in place on both arrays. The inverse pass has to include the scaling by 1/512, or the
    // values would come back 512 times too large.
    fx.fft(re.data(), im.data(), false);
    fx.fft(re.data(), im.data(), true);
    for (std::size_t i = 0; i < 512; ++i) EXPECT_NEAR(re[i], orig[i], 1e-4f);

    // The noise is identical in every run, so two results can differ only through the seed
    // parameter.
    auto run = [](float seed) {
        Digitize d(kRate);
        d.set_param("transform", 1.0f);
        d.set_param("robot", 0.5f);
        d.set_param("glitch", 1.0f);
        d.set_param("seed", seed);
        auto audio = colour_noise(20000);
        test::run_blocks(d, audio);
        return audio;
    };
    const auto a = run(0.25f);
    EXPECT_EQ(a, run(0.25f));
    EXPECT_NE(a, run(0.5f));
    for (float v : a) ASSERT_TRUE(std::isfinite(v));
    // Silence would pass the finite check above, so the level is tested as well.
    EXPECT_GT(test::rms(a), 0.001);
}

// Bits at full depth quantise to 2^(15 - 13) = 4 steps per unit.
TEST(Digitize, CrusherQuantises) {
    Digitize fx(kRate);
    // With the other stages at zero, the output shows the crusher alone.
    for (const char* n : {"codec", "robot", "ring", "glitch", "comb"}) fx.set_param(n, 0.0f);
    fx.set_param("character", 0.0f);
    fx.set_param("transform", 1.0f);
    fx.set_param("bits", 1.0f);
    fx.set_param("rate", 0.0f);
    // 0.3 times 4 steps is 1.2, which rounds to 1 and gives 0.25. The long constant input lets the
    // mix finish its glide, and the last sample is compared, because a partial mix would land
    // between 0.25 and 0.3.
    std::vector<float> audio(2 * 19200, 0.3f);
    test::run_blocks(fx, audio);
    EXPECT_EQ(fx.meters()[3], 1.0f);
    EXPECT_FLOAT_EQ(audio.back(), 0.25f);
}

}  // namespace
}  // namespace tovu::daw
