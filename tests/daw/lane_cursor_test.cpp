// Automation read through lane cursors, as an offline chunk reads it piece
// by piece, against the plain read at every beat: the same values to the
// bit, for ordered lanes, lanes with points on one beat, lanes out of order
// or with a beat that is not a number, and beats that jump.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "daw/engine/automation.h"
#include "engine_fixtures.h"

namespace tovu::daw {
namespace {

std::vector<AutoPoint> ramp_points(std::size_t n, double step) {
    std::vector<AutoPoint> pts;
    for (std::size_t k = 0; k < n; ++k)
        pts.push_back({static_cast<double>(k) * step, static_cast<float>(std::fmod(0.37 * static_cast<double>(k), 1.0))});
    return pts;
}

TEST(LaneCursors, ReadWhatThePlainReadReads) {
    struct Case {
        const char* name;
        std::vector<AutoPoint> vol, pan;
    };
    std::vector<AutoPoint> out_of_order = ramp_points(40, 0.5);
    std::swap(out_of_order[10], out_of_order[25]);
    std::vector<AutoPoint> with_nan = ramp_points(30, 0.25);
    with_nan[7].beat = NAN;
    std::vector<AutoPoint> stacked = ramp_points(20, 1.0);
    for (std::size_t k = 5; k < 9; ++k) stacked[k].beat = 5.0;
    const std::vector<Case> cases = {
        {"ordered, dense", ramp_points(500, 0.01), ramp_points(64, 0.3)},
        {"points on one beat", stacked, ramp_points(2, 7.0)},
        {"out of order", out_of_order, ramp_points(1, 3.0)},
        {"a beat that is not a number", with_nan, ramp_points(12, 1.5)},
    };
    // Rising beats in pieces, with a jump back to the start and a jump ahead.
    std::vector<double> beats;
    for (double b = -1.0; b < 22.0; b += 0.0133) beats.push_back(b);
    for (double b = 0.0; b < 3.0; b += 0.21) beats.push_back(b);
    beats.push_back(1e9);
    beats.push_back(NAN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track plain = test::dc_track();
        plain.auto_lanes = {AutoLane{"vol", c.vol}, AutoLane{"pan", c.pan}};
        Track cursored = test::dc_track();
        cursored.auto_lanes = plain.auto_lanes;
        std::vector<std::uint8_t> ordered;
        for (const AutoLane& l : cursored.auto_lanes) ordered.push_back(lane_ordered(l) ? 1 : 0);
        LaneCursors cur;
        cur.at.assign(cursored.auto_lanes.size(), 0);
        cur.ordered = &ordered;
        for (double b : beats) {
            apply_track_automation(plain, b);
            apply_track_automation(cursored, b, cur);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(plain.level), std::bit_cast<std::uint32_t>(cursored.level)) << b;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(plain.pan), std::bit_cast<std::uint32_t>(cursored.pan)) << b;
        }
    }
}

TEST(LaneCursors, OrderedMeansRisingNumbers) {
    EXPECT_TRUE(lane_ordered(AutoLane{"vol", {}}));
    EXPECT_TRUE(lane_ordered(AutoLane{"vol", {{0.0, 1.0f}, {0.0, 0.5f}, {2.0, 0.0f}}}));
    EXPECT_FALSE(lane_ordered(AutoLane{"vol", {{1.0, 1.0f}, {0.5, 0.5f}}}));
    EXPECT_FALSE(lane_ordered(AutoLane{"vol", {{0.0, 1.0f}, {NAN, 0.5f}, {2.0, 0.0f}}}));
}

}  // namespace
}  // namespace tovu::daw
