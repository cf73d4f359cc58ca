// Automation read through lane cursors, as an offline chunk reads it piece
// by piece, against the plain read at every beat: the same values to the
// bit, for ordered lanes, lanes with points on one beat, lanes out of order
// or with a beat that is not a number, and beats that jump.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <string>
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

// Keeps the last value set of each parameter and counts the sets; says
// its parameters wait for its render when told so.
class KeptParamsInstrument final : public Instrument {
public:
    explicit KeptParamsInstrument(bool waits) : waits_(waits) {}
    void note_on(std::uint8_t, float) override {}
    void note_off(std::uint8_t) override {}
    void all_notes_off() override {}
    void render(std::span<float>) override {}
    ParamViews params() const override { return {}; }
    void set_param(std::string_view name, float v) override {
        ++sets;
        values[std::string(name)] = std::bit_cast<std::uint32_t>(v);
    }
    bool params_wait_for_render() const override { return waits_; }
    std::string_view name() const override { return "Kept"; }
    int sets = 0;
    std::map<std::string, std::uint32_t> values;

private:
    bool waits_;
};

// Through the cursors a lane of an instrument whose parameters wait for its
// render sets a value again only when it changed, and the instrument holds
// what the plain read sets at every beat: flat stretches and ramps, points
// inside pieces and between them, a lane before its first point and past
// its last, a value that is not a number, two lanes of one parameter
// (each set, in order, every time), an instrument whose parameters do not
// wait, and an instrument put in the track's place between reads.
TEST(LaneCursors, HeldValuesAreSetOnceAndTheInstrumentHoldsThePlainRead) {
    const std::vector<AutoPoint> flat_then_ramp = {{0.0, 0.25f}, {1.0, 0.25f}, {1.00001, 0.8f},
                                                   {3.0, 0.8f},  {5.0, 0.1f},  {5.0, 0.6f}};
    const std::vector<AutoPoint> with_nan = {{0.5, 0.3f}, {2.0, NAN}, {4.0, 0.3f}};
    // Stretches of one value that the sum does not leave as it is: zero of
    // either sign (it comes out +0), an infinity (not a number), and of a
    // finite value between points too far apart to take their distance.
    const std::vector<AutoPoint> odd_flats = {{0.0, -0.0f},     {1.0, -0.0f},     {1.5, 0.0f},     {2.0, 0.0f},
                                              {2.5, INFINITY},  {3.0, INFINITY},  {3.5, -INFINITY}, {4.0, -INFINITY},
                                              {4.5, NAN},       {5.0, NAN},       {5.5, 0.7f}};
    const std::vector<AutoPoint> far_apart = {{-1.7e308, 0.4f}, {1.7e308, 0.4f}};
    const std::vector<AutoPoint> endless = {{-INFINITY, 0.6f}, {2.0, 0.6f}, {INFINITY, 0.6f}};
    struct Case {
        const char* name;
        bool waits;
        std::vector<AutoLane> lanes;
        bool swap_instrument = false;
        // What the cursored track sets against the plain read's every set:
        // under half, all of them, or all of the two lanes of one
        // parameter and fewer of the rest.
        enum class Sets { Fewer, All, SharedAll } sets = Sets::Fewer;
    };
    const std::vector<Case> cases = {
        {"flat stretches and a ramp", true, {AutoLane{"bend", flat_then_ramp}, AutoLane{"vol", flat_then_ramp}}},
        {"not a number in a lane", true, {AutoLane{"cutoff", with_nan}}},
        {"stretches of zero, infinities and not a number", true, {AutoLane{"cutoff", odd_flats}}},
        {"points too far apart, and at infinities", true,
         {AutoLane{"cutoff", far_apart}, AutoLane{"reso", endless}, AutoLane{"vol", odd_flats}}},
        {"two lanes of one parameter", true,
         {AutoLane{"cutoff", flat_then_ramp}, AutoLane{"reso", with_nan}, AutoLane{"cutoff", {{0.0, 0.9f}}}}, false,
         Case::Sets::SharedAll},
        {"parameters that do not wait", false, {AutoLane{"bend", flat_then_ramp}}, false, Case::Sets::All},
        // The new instrument is set every read: nothing is known of it.
        {"another instrument between reads", true, {AutoLane{"bend", flat_then_ramp}}, true, Case::Sets::All},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto make = [&] {
            Track t = test::dc_track();
            t.instrument = std::make_unique<KeptParamsInstrument>(c.waits);
            t.auto_lanes = c.lanes;
            return t;
        };
        Track plain = make(), cursored = make();
        std::vector<std::uint8_t> ordered;
        for (const AutoLane& l : cursored.auto_lanes) ordered.push_back(lane_ordered(l) ? 1 : 0);
        LaneCursors cur;
        cur.at.assign(cursored.auto_lanes.size(), 0);
        cur.ordered = &ordered;
        int reads = 0, sets_before_swap = 0;
        // Pieces of 64 frames at 120 BPM, then a jump back.
        std::vector<double> beats;
        for (double b = -0.2; b < 6.0; b += 64.0 / 24000.0) beats.push_back(b);
        for (double b = 0.9; b < 1.2; b += 0.01) beats.push_back(b);
        for (double b : beats) {
            if (c.swap_instrument && reads == static_cast<int>(beats.size() / 2)) {
                sets_before_swap = static_cast<KeptParamsInstrument&>(*cursored.instrument).sets;
                cursored.instrument = std::make_unique<KeptParamsInstrument>(c.waits);
                plain.instrument = std::make_unique<KeptParamsInstrument>(c.waits);
            }
            apply_track_automation(plain, b);
            apply_track_automation(cursored, b, cur);
            ++reads;
            const auto& p = static_cast<KeptParamsInstrument&>(*plain.instrument);
            const auto& q = static_cast<KeptParamsInstrument&>(*cursored.instrument);
            ASSERT_EQ(p.values, q.values) << b;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(plain.level), std::bit_cast<std::uint32_t>(cursored.level)) << b;
        }
        const auto& p = static_cast<KeptParamsInstrument&>(*plain.instrument);
        const auto& q = static_cast<KeptParamsInstrument&>(*cursored.instrument);
        switch (c.sets) {
            case Case::Sets::Fewer:
                EXPECT_LT(q.sets, p.sets / 2);
                EXPECT_GE(q.sets, 2);
                break;
            case Case::Sets::All: EXPECT_EQ(q.sets, p.sets); break;
            case Case::Sets::SharedAll:
                EXPECT_GE(q.sets, 2 * reads);
                EXPECT_LT(q.sets, p.sets);
                break;
        }
        if (c.swap_instrument) {
            // Flat up to the swap but for the jump at beat 1.
            EXPECT_EQ(sets_before_swap, 2);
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
