// Automation read through lane cursors, as an offline chunk reads it piece
// by piece, against the plain read at every beat: the same values to the
// bit, for ordered lanes, lanes with points on one beat, lanes out of order
// or with a beat that is not a number, and beats that jump.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <optional>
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

// Through the cursors each lane sets what its name says, taken from the
// name once: the fader, the pan, an effect's wet amount and parameter, the
// instrument's parameter, and nothing for an effect name that does not
// parse or a slot that does not exist; the same values as the plain read.
TEST(LaneCursors, SetWhatThePlainReadSets) {
    auto make = [] {
        Track t = test::dc_track();
        std::optional<FxSlot> slot = fx_slot_new("Compressor", 48000.0f);
        EXPECT_TRUE(slot);
        if (slot) t.effects.push_back(std::move(*slot));
        const std::vector<AutoPoint> a = ramp_points(40, 0.5), b = ramp_points(25, 0.8);
        t.auto_lanes = {AutoLane{"pan", a},     AutoLane{"fx0.wet", b}, AutoLane{"fx0.1", a},
                        AutoLane{"cutoff", b},  AutoLane{"fx0.x", a},   AutoLane{"fx7.0", b},
                        AutoLane{"vol", b}};
        return t;
    };
    Track plain = make(), cursored = make();
    std::vector<std::uint8_t> ordered(cursored.auto_lanes.size(), 1);
    LaneCursors cur;
    cur.at.assign(cursored.auto_lanes.size(), 0);
    cur.ordered = &ordered;
    // A cursor that last read another track's lanes takes these afresh.
    Track other = test::dc_track();
    other.auto_lanes = {AutoLane{"vol", ramp_points(3, 1.0)}, AutoLane{"pan", ramp_points(3, 1.0)},
                        AutoLane{"vol", ramp_points(3, 1.0)}, AutoLane{"vol", ramp_points(3, 1.0)},
                        AutoLane{"vol", ramp_points(3, 1.0)}, AutoLane{"vol", ramp_points(3, 1.0)},
                        AutoLane{"vol", ramp_points(3, 1.0)}};
    apply_track_automation(other, 1.5, cur);
    for (double beat = -1.0; beat < 25.0; beat += 0.37) {
        apply_track_automation(plain, beat);
        apply_track_automation(cursored, beat, cur);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(plain.level), std::bit_cast<std::uint32_t>(cursored.level)) << beat;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(plain.pan), std::bit_cast<std::uint32_t>(cursored.pan)) << beat;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(plain.effects[0].wet),
                  std::bit_cast<std::uint32_t>(cursored.effects[0].wet));
        ASSERT_EQ(plain.effects[0].params.size(), cursored.effects[0].params.size());
        for (std::size_t k = 0; k < plain.effects[0].params.size(); ++k)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(plain.effects[0].params[k].value),
                      std::bit_cast<std::uint32_t>(cursored.effects[0].params[k].value));
        ASSERT_EQ(static_cast<test::DcInstrument&>(*plain.instrument).cutoff,
                  static_cast<test::DcInstrument&>(*cursored.instrument).cutoff);
    }
    EXPECT_NE(cursored.effects[0].wet, 1.0f);
    EXPECT_NE(static_cast<test::DcInstrument&>(*cursored.instrument).cutoff, 0.5f);
}

TEST(LaneCursors, OrderedMeansRisingNumbers) {
    EXPECT_TRUE(lane_ordered(AutoLane{"vol", {}}));
    EXPECT_TRUE(lane_ordered(AutoLane{"vol", {{0.0, 1.0f}, {0.0, 0.5f}, {2.0, 0.0f}}}));
    EXPECT_FALSE(lane_ordered(AutoLane{"vol", {{1.0, 1.0f}, {0.5, 0.5f}}}));
    EXPECT_FALSE(lane_ordered(AutoLane{"vol", {{0.0, 1.0f}, {NAN, 0.5f}, {2.0, 0.0f}}}));
}

}  // namespace
}  // namespace tovu::daw
