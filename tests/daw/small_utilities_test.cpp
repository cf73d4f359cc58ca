/*
 * Checks three small helpers at their edges: setting a drum bus value by name, finding the zero
 * crossing nearest to a frame of stereo audio, and looking up a parameter by name. The tests share
 * no state. stereo_of doubles short mono patterns into interleaved pairs, so the positions
 * expected from the crossing search are frame numbers, not sample indices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "daw/dsp/zero_crossing.h"
#include "daw/fx/drum_bus.h"
#include "daw/param.h"

namespace tovu::daw {
namespace {

TEST(DrumBus, SetsTheSevenNamesOnly) {
    DrumBus bus;
    // Values are clamped to 0..1 on the way in: 1.4 is stored as 1.0 and -0.5 as 0.0.
    EXPECT_TRUE(drum_bus_set_param(bus, "bus smash", 1.4f));
    EXPECT_EQ(bus.values[3], 1.0f);
    EXPECT_TRUE(drum_bus_set_param(bus, "bus duck", -0.5f));
    EXPECT_EQ(bus.values[0], 0.0f);
    EXPECT_TRUE(drum_bus_set_param(bus, "bus air", 0.25f));
    EXPECT_EQ(bus.values[6], 0.25f);
    // NaN under a known name still returns true, but the stored 0.25 stays.
    EXPECT_TRUE(drum_bus_set_param(bus, "bus air", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(bus.values[6], 0.25f);
    const DrumBus before = bus;
    EXPECT_FALSE(drum_bus_set_param(bus, "Bus Smash", 0.5f));
    EXPECT_FALSE(drum_bus_set_param(bus, "bus", 0.5f));
    EXPECT_EQ(bus.values, before.values);
    ASSERT_EQ(drum_bus_param_names().size(), 7u);
    EXPECT_EQ(drum_bus_param_names()[4], "bus tape");
}

std::vector<float> stereo_of(const std::vector<float>& mono) {
    std::vector<float> out;
    for (float m : mono) {
        out.push_back(m);
        out.push_back(m);
    }
    return out;
}

TEST(ZeroCrossing, Cases) {
    // mono:             0     1     2     3     4     5     6     7
    const auto x = stereo_of({1.0f, 1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 1.0f, 1.0f});
    struct Case {
        std::uint32_t start, expected;
    };
    // The sign changes at frames 2 and 6. Start 1000 lies past the eight frames and still finds 6,
    // the crossing nearest the end.
    for (const Case c : {Case{2, 2}, Case{3, 2}, Case{4, 2}, Case{5, 6}, Case{7, 6}, Case{0, 2},
                         Case{1000, 6}})
        EXPECT_EQ(nearest_zero_crossing(c.start, x), c.expected) << c.start;
    // Equal distance either side: the earlier one.
    const auto y = stereo_of({1.0f, -1.0f, -1.0f, 1.0f});
    EXPECT_EQ(nearest_zero_crossing(2, y), 1u);
    // Silence has no crossing; tiny buffers return the start unchanged.
    EXPECT_EQ(nearest_zero_crossing(500, std::vector<float>(200, 0.0f)), 99u);
    EXPECT_EQ(nearest_zero_crossing(5, std::vector<float>{0.5f, 0.5f, -1.0f}), 5u);
    // Farther than 64 frames is not searched.
    std::vector<float> far(2 * 300, 1.0f);
    far[2 * 250] = far[2 * 250 + 1] = -1.0f;
    EXPECT_EQ(nearest_zero_crossing(100, far), 100u);
    // From 190 the crossing at 250 is 60 frames away and in reach; from 100 it is 150 away.
    EXPECT_EQ(nearest_zero_crossing(190, far), 250u);
    // An odd last sample is ignored.
    auto odd = stereo_of({1.0f, -1.0f});
    odd.push_back(-5.0f);
    EXPECT_EQ(nearest_zero_crossing(0, odd), 1u);
}

TEST(ParamLookup, FirstExactNameOrNaN) {
    const OwnedParams list = {{"cut", 0.1f}, {"res", 0.2f}, {"cut", 0.3f}};
    EXPECT_EQ(param_value_by_name(list, "cut"), 0.1f);
    EXPECT_EQ(param_value_by_name(list, "res"), 0.2f);
    EXPECT_TRUE(std::isnan(param_value_by_name(list, "Cut")));
    EXPECT_TRUE(std::isnan(param_value_by_name({}, "cut")));
}

}  // namespace
}  // namespace tovu::daw
