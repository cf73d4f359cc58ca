// The sound check's pitch estimate on notes built from known partials.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "soundcheck/sound_check.h"

namespace {

using tovu::soundcheck::cents_from_key;
using tovu::soundcheck::kCheckRate;
using tovu::soundcheck::measure_note;
using tovu::soundcheck::yin_frame_hz;

struct Partial {
    float harmonic, level;
};

std::vector<float> partials_frame(float hz, std::initializer_list<Partial> partials) {
    std::vector<float> x(3072);
    for (std::size_t i = 0; i < x.size(); ++i)
        for (const Partial& p : partials)
            x[i] += p.level * std::sin(2.0f * std::numbers::pi_v<float> * p.harmonic * hz * static_cast<float>(i) /
                                       kCheckRate);
    return x;
}

// A deep note with a bright partial ripples the estimate's dip; the first
// ripple under the threshold once read a C2 bass 175 cents sharp.
TEST(SoundCheckPitch, DeepNotesWithBrightPartialsReadOnTheirNote) {
    struct Case {
        const char* what;
        std::uint8_t key;
        std::initializer_list<Partial> partials;
    };
    const Case cases[] = {
        {"bass with a bright twentieth", 36, {{1, 1.0f}, {2, 0.3f}, {20, 0.3f}}},
        {"bass with a brighter twentieth", 36, {{1, 1.0f}, {2, 0.3f}, {20, 0.5f}}},
        {"plain saw-like middle C", 60, {{1, 1.0f}, {2, 0.5f}, {3, 0.33f}, {4, 0.25f}}},
        {"low E with odd partials", 28, {{1, 1.0f}, {3, 0.33f}, {5, 0.2f}}},
        // A sung vowel whose first formant lifts the third harmonic far
        // above the rest once read an octave and a fifth sharp.
        {"vowel with a formant on the third", 60, {{1, 0.12f}, {2, 0.15f}, {3, 1.0f}, {4, 0.1f}, {6, 0.3f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float hz = 440.0f * std::exp2((static_cast<float>(c.key) - 69.0f) / 12.0f);
        const auto found = yin_frame_hz(partials_frame(hz, c.partials), kCheckRate);
        ASSERT_TRUE(found);
        EXPECT_LT(std::fabs(cents_from_key(*found, c.key)), 5.0f) << *found << " Hz";
    }
}

// The held note's pitch: a scoop that glides onto the note is judged on
// the settled part, while vibrato and a drift as the note decays are
// judged as a whole.
TEST(SoundCheckPitch, AGlideOntoTheNoteIsJudgedWhereItSettles) {
    constexpr double kHold = 0.5;
    struct Case {
        const char* what;
        double (*cents_at)(double t);
        double expect_cents;
    };
    const Case cases[] = {
        {"scoop from a semitone below, 120 ms", [](double t) { return -100.0 * std::exp(-t / 0.12); }, 0.0},
        {"scoop from above, 120 ms", [](double t) { return 80.0 * std::exp(-t / 0.12); }, 0.0},
        {"vibrato of 30 cents", [](double t) { return 30.0 * std::sin(2.0 * std::numbers::pi * 5.0 * t); }, 0.0},
        {"steady drift flat", [](double t) { return -40.0 * t; }, -10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t frames = static_cast<std::size_t>((kHold + 0.1) * kCheckRate);
        std::vector<float> stereo(2 * frames);
        double phase = 0.0;
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / kCheckRate;
            phase += 261.63 * std::exp2(c.cents_at(t) / 1200.0) / kCheckRate;
            const double p = 2.0 * std::numbers::pi * phase;
            const float v = static_cast<float>(0.3 * std::sin(p) + 0.1 * std::sin(2.0 * p));
            stereo[2 * i] = stereo[2 * i + 1] = v;
        }
        const auto m = measure_note(stereo, kHold);
        ASSERT_TRUE(m.hz);
        EXPECT_NEAR(cents_from_key(*m.hz, 60), c.expect_cents, 5.0) << *m.hz << " Hz";
    }
}

}  // namespace
