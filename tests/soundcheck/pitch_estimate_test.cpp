// The sound check's pitch estimate on notes built from known partials.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "soundcheck/sound_check.h"

namespace {

using tovu::soundcheck::cents_from_key;
using tovu::soundcheck::kCheckRate;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float hz = 440.0f * std::exp2((static_cast<float>(c.key) - 69.0f) / 12.0f);
        const auto found = yin_frame_hz(partials_frame(hz, c.partials), kCheckRate);
        ASSERT_TRUE(found);
        EXPECT_LT(std::fabs(cents_from_key(*found, c.key)), 5.0f) << *found << " Hz";
    }
}

}  // namespace
