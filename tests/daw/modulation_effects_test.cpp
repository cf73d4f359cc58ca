#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "daw/fx/comb.h"
#include "daw/fx/effect_factory.h"
#include "daw/fx/flanger.h"
#include "daw/fx/freq_shifter.h"
#include "daw/fx/hyper_chorus.h"
#include "daw/fx/phaser.h"
#include "signal_check.h"

namespace tovu::daw {
namespace {

using test::kRate;

// Level of one frequency in a mono signal (single-bin DFT, Hann-windowed).
double modfx_tone_level(const std::vector<float>& mono, double freq, double rate) {
    double re = 0.0, im = 0.0;
    const std::size_t n = mono.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (n - 1));
        const double a = 2.0 * std::numbers::pi * freq * i / rate;
        re += mono[i] * w * std::cos(a);
        im -= mono[i] * w * std::sin(a);
    }
    return std::sqrt(re * re + im * im) / (0.25 * n);
}

std::vector<float> modfx_sine(double freq, std::size_t frames, float rate = kRate) {
    std::vector<float> out(2 * frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[2 * i] = out[2 * i + 1] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * freq * i / rate));
    return out;
}

std::vector<float> modfx_channel(const std::vector<float>& stereo, int ch, std::size_t from = 0) {
    std::vector<float> out;
    for (std::size_t i = 2 * from + ch; i < stereo.size(); i += 2) out.push_back(stereo[i]);
    return out;
}

TEST(HyperChorus, ParameterMappings) {
    struct Case {
        const char* name;
        float x;
        float want;
    };
    for (const Case c : {Case{"rate", 0.0f, 0.05f}, Case{"rate", 1.0f, 6.4f}, Case{"delay", 0.5f, 16.0f},
                         Case{"voices", 0.0f, 2.0f}, Case{"voices", 1.0f, 8.0f}, Case{"voices", 0.25f, 4.0f},
                         Case{"lo cut", 1.0f, 960.0f}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.x));
        HyperChorus fx(kRate);
        fx.set_param(c.name, c.x);
        const float got = std::string_view(c.name) == "rate"    ? fx.lfo_rate()
                          : std::string_view(c.name) == "delay" ? fx.delay_ms()
                          : std::string_view(c.name) == "voices" ? static_cast<float>(fx.voices())
                                                                 : fx.low_cut();
        EXPECT_NEAR(got, c.want, 1e-4f * c.want);
    }
    HyperChorus fx(kRate);
    fx.set_param("voices", 0.5f);
    fx.set_param("voices", test::kNaN);
    EXPECT_EQ(fx.voices(), 5u);
}

// Without detune every voice holds its base delay: a high-passed multi-tap
// delay whose first echo arrives at 0.65 x the delay.
TEST(HyperChorus, StaticTapsWithoutDetune) {
    HyperChorus fx(kRate);
    fx.set_param("detune", 0.0f);
    fx.set_param("mix", 1.0f);
    fx.set_param("voices", 0.0f);  // two voices
    fx.set_param("delay", 0.2f);   // 10 ms: taps at 6.5 ms and 13.5 ms
    fx.set_param("lo cut", 0.0f);
    std::vector<float> audio(2 * 2048, 0.0f);
    audio[0] = audio[1] = 1.0f;
    test::run_blocks(fx, audio);
    const auto left = modfx_channel(audio, 0);
    std::size_t first = 0;
    for (std::size_t i = 1; i < left.size(); ++i)
        if (std::fabs(left[i]) > 0.05f) {
            first = i;
            break;
        }
    EXPECT_NEAR(static_cast<double>(first), 0.0065 * kRate, 3.0);
    // Two voices sit at -spread and +spread: the left side hears the first
    // voice louder than the right side does.
    const auto right = modfx_channel(audio, 1);
    EXPECT_GT(std::fabs(left[first]), std::fabs(right[first]));
}

// A steady 1 kHz tone through a flanger: as the swept comb's notches pass
// over the tone its level rises and falls; with depth 0 the notches stand
// still and so does the level.
TEST(Flanger, NotchesMoveWithTheSweep) {
    auto swing = [](float depth) {
        Flanger fx(kRate);
        fx.set_param("rate", 0.5f);  // about 0.45 Hz
        fx.set_param("depth", depth);
        fx.set_param("delay", 0.3f);
        fx.set_param("feedback", 0.9f);
        fx.set_param("mix", 1.0f);
        auto audio = modfx_sine(1000.0, static_cast<std::size_t>(kRate) * 3);
        test::run_blocks(fx, audio);
        double lo = 1e9, hi = 0.0;
        for (std::size_t at = 4800; at + 960 <= audio.size() / 2; at += 960) {
            const double r = test::rms(std::vector<float>(audio.begin() + 2 * at, audio.begin() + 2 * (at + 960)));
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        }
        return hi / std::max(lo, 1e-9);
    };
    EXPECT_GT(swing(1.0f), 4.0);
    EXPECT_LT(swing(0.0f), 1.05);
}

TEST(Flanger, MappingsAndDepthZeroHoldsTheDelay) {
    Flanger fx(kRate);
    fx.set_param("feedback", 1.0f);
    EXPECT_NEAR(fx.feedback(), 0.95f, 1e-6f);
    fx.set_param("feedback", 0.0f);
    EXPECT_NEAR(fx.feedback(), -0.95f, 1e-6f);
    fx.set_param("rate", 1.0f);
    EXPECT_NEAR(fx.lfo_rate(), 10.24f, 1e-4f);
    // Depth 0: the impulse comes back after delay + 0.1 ms, whatever the LFO.
    fx.set_param("depth", 0.0f);
    fx.set_param("delay", 0.0f);  // 0.3 ms + 0.1 ms = 19.2 samples
    fx.set_param("feedback", 0.5f);
    fx.set_param("mix", 1.0f);
    std::vector<float> audio(2 * 256, 0.0f);
    audio[0] = 1.0f;
    test::run_blocks(fx, audio);
    const auto left = modfx_channel(audio, 0);
    const auto peak_at = std::max_element(left.begin() + 1, left.end(), [](float a, float b) {
                             return std::fabs(a) < std::fabs(b);
                         }) - left.begin();
    EXPECT_NEAR(static_cast<double>(peak_at), 19.2, 1.0);
}

TEST(Phaser, StagesAndSweepLimits) {
    struct Case {
        float x;
        unsigned stages;
    };
    for (const Case c : {Case{0.0f, 4}, Case{0.3f, 6}, Case{0.5f, 8}, Case{0.625f, 10}, Case{1.0f, 12}}) {
        Phaser fx(kRate);
        fx.set_param("stages", c.x);
        EXPECT_EQ(fx.stages(), c.stages) << c.x;
    }
    Phaser low(8000.0f);
    low.set_param("center", 1.0f);
    low.set_param("depth", 1.0f);
    for (float ph = 0.0f; ph < 1.0f; ph += 0.01f) {
        EXPECT_LE(low.swept_frequency(ph), 3600.0f);
        EXPECT_GE(low.swept_frequency(ph), 30.0f);
    }
}

// Held still (depth 0), the phaser mixes its input with an all-pass copy:
// where the eight stages turn the phase by one and a half cycles (each by
// 67.5 degrees, at tan(33.75 degrees) = 0.668 of the centre) the two cancel,
// so the notch moves with the centre.
TEST(Phaser, NotchMovesWithTheCentre) {
    for (float center : {0.3f, 0.6f}) {
        const double fc = 100.0 * std::exp2(6.5 * center);
        double best_f = 0.0, best = 1e9;
        for (double f = 0.5 * fc; f < 0.9 * fc; f *= 1.01) {
            Phaser fx(kRate);
            fx.set_param("depth", 0.0f);
            fx.set_param("feedback", 0.5f);  // coefficient 0
            fx.set_param("mix", 1.0f);
            fx.set_param("center", center);
            auto audio = modfx_sine(f, 3600);
            test::run_blocks(fx, audio);
            const double level = test::rms(std::vector<float>(audio.begin() + 3600, audio.end()));
            if (level < best) {
                best = level;
                best_f = f;
            }
        }
        EXPECT_LT(best, 0.05) << center;  // the tone alone is 0.35
        EXPECT_NEAR(best_f / fc, 0.668, 0.04) << center;
    }
}

TEST(FreqShifter, MovesASineByTheShift) {
    struct Case {
        float shift;    // parameter
        double moved;   // Hz
    };
    for (const Case c : {Case{0.55f, 20.0}, Case{0.5f + 0.5f * std::sqrt(0.1f), 200.0},
                         Case{0.5f - 0.5f * std::sqrt(0.1f), -200.0}}) {
        SCOPED_TRACE(c.moved);
        FreqShifter fx(kRate);
        fx.set_param("shift", c.shift);
        fx.set_param("mix", 1.0f);
        EXPECT_NEAR(fx.shift_hz(), c.moved, 0.01);
        auto audio = modfx_sine(1000.0, 24000);
        test::run_blocks(fx, audio);
        const auto left = modfx_channel(audio, 0, 4000);
        const double moved = modfx_tone_level(left, 1000.0 + c.moved, kRate);
        const double mirror = modfx_tone_level(left, 1000.0 - c.moved, kRate);
        EXPECT_NEAR(moved, 0.5, 0.05);
        EXPECT_LT(mirror, moved * 0.02);  // the other sideband suppressed by more than 34 dB
    }
}

TEST(FreqShifter, StereoMirrorsAndZeroShiftIsAnAllPass) {
    FreqShifter fx(kRate);
    fx.set_param("shift", 1.0f);
    EXPECT_FLOAT_EQ(fx.shift_hz(), 2000.0f);
    fx.set_param("shift", 0.0f);
    EXPECT_FLOAT_EQ(fx.shift_hz(), -2000.0f);
    fx.set_param("shift", 0.5f + 0.5f * std::sqrt(0.1f));  // +200 Hz
    fx.set_param("stereo", 1.0f);                           // right: -200 Hz
    fx.set_param("mix", 1.0f);
    auto audio = modfx_sine(1000.0, 24000);
    test::run_blocks(fx, audio);
    const auto right = modfx_channel(audio, 1, 4000);
    EXPECT_GT(modfx_tone_level(right, 800.0, kRate), 0.45);

    FreqShifter still(kRate);
    still.set_param("shift", 0.5f);
    still.set_param("mix", 1.0f);
    auto tone = modfx_sine(1000.0, 24000);
    test::run_blocks(still, tone);
    EXPECT_NEAR(modfx_tone_level(modfx_channel(tone, 0, 4000), 1000.0, kRate), 0.5, 0.02);
}

// "note" x plays MIDI 12 + 96x: an impulse rings at that pitch (and its
// harmonics), not a semitone and a half beside it.
TEST(Comb, RingsAtTheNoteAndFollowsKeys) {
    struct Case {
        float x;
        double hz;
    };
    for (const Case c : {Case{0.25f, 65.406}, Case{0.5f, 261.63}, Case{0.625f, 523.25}, Case{0.75f, 1046.5}}) {
        SCOPED_TRACE(c.hz);
        Comb fx(kRate);
        fx.set_param("note", c.x);
        fx.set_param("feedback", 1.0f);
        fx.set_param("damp", 0.0f);
        fx.set_param("mix", 1.0f);
        EXPECT_NEAR(440.0 * std::exp2((fx.note() - 69.0) / 12.0), c.hz, 0.01);
        std::vector<float> audio(2 * 24000, 0.0f);
        audio[0] = audio[1] = 1.0f;
        test::run_blocks(fx, audio);
        const auto left = modfx_channel(audio, 0, 2000);
        EXPECT_GT(modfx_tone_level(left, c.hz, kRate), 3.0 * modfx_tone_level(left, c.hz * 1.09, kRate));
    }

    // Keytrack on its own track: no link span yet, keys jump at once, then glide.
    Comb k(kRate);
    k.set_param("keytrack", 0.3f);  // mode 1: own track
    ASSERT_TRUE(k.link().has_value());
    EXPECT_EQ(k.link()->kind, 0);
    EXPECT_TRUE(std::isnan(k.link()->span_start));
    std::vector<float> block(128, 0.0f);
    k.process(block);
    EXPECT_FLOAT_EQ(k.current_note(), 48.0f);  // the "note" value until keys arrive
    const std::uint8_t chord[] = {40, 52};
    k.set_link(chord, 0.0, 2.0);
    k.process(block);
    EXPECT_FLOAT_EQ(k.current_note(), 40.0f);  // first keys: no glide
    const std::uint8_t next[] = {45};
    k.set_link(next, 2.0, 4.0);
    k.process(block);
    EXPECT_GT(k.current_note(), 40.0f);
    EXPECT_LT(k.current_note(), 45.0f);
    k.set_link({}, 4.0, 6.0);  // a rest keeps the pitch
    EXPECT_FLOAT_EQ(k.followed_target(), 45.0f);
    k.set_param("kt oct", 1.0f);  // +2 octaves at once
    EXPECT_FLOAT_EQ(k.followed_target(), 69.0f);
    // "track" outside mode 3 changes no kind: the span stays.
    k.set_param("track", 0.5f);
    EXPECT_EQ(k.link()->span_start, 4.0);
    k.set_param("keytrack", 1.0f);
    EXPECT_EQ(k.link()->kind, 2);
    EXPECT_EQ(k.link()->track, 16);
    EXPECT_TRUE(std::isnan(k.link()->span_end));
}

TEST(ModulationEffects, FactoryBuildsTheRealEffects) {
    for (const char* name : {"Hyper Chorus", "Flanger", "Phaser", "Comb", "Freq Shifter"}) {
        auto fx = make_effect(name, kRate);
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->name(), name);
        std::vector<float> odd = {0.25f, -0.25f, 0.5f};
        fx->process(odd);
        EXPECT_EQ(odd[2], 0.5f) << name;  // the odd last sample is left alone
    }
}

}  // namespace
}  // namespace tovu::daw
