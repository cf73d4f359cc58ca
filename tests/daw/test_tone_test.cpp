#include "daw/engine/engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tovu::daw {
namespace {

// Two seconds of samples, never below 0 and never past the counter's range.
TEST(TestTone, CounterIsTwoSecondsHeldToItsRange) {
    struct Case {
        float rate;
        std::uint32_t samples;
    };
    const std::vector<Case> cases = {{48000.0f, 96000}, {44100.0f, 88200}, {0.0f, 0}, {-5.0f, 0},
                                     {3.0e9f, 4294967295u}, {22050.7f, 44101}};
    for (const Case& c : cases) {
        DawEngine e;
        e.sample_rate = c.rate;
        e.test_tone_phase = 0.5f;
        engine_start_test_tone(e);
        EXPECT_EQ(e.test_tone_left, c.samples) << c.rate;
        EXPECT_EQ(e.test_tone_phase, 0.0f);
    }
}

}  // namespace
}  // namespace tovu::daw
