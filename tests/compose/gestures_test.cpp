/*
 * Checks pitch curves, which are lists of points with a position t from 0 to 1 and a value v held
 * to -48..48. Gesture words are turned into such curves, and the other helpers parse, print,
 * sample, edit, scale, slice and blend them. Points are expected in order of t.
 */
#include "compose/gestures.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovu::compose {
namespace {

TEST(Gestures, CurvesOfTheWords) {
    const Curve fall4 = *gesture_pitch_curve("fall", 3, 4);
    // The fall takes the last 0.09375 of a note of length 4, which is 0.375. On a note of length
    // 0.5 that would be three quarters, but the curve starts at 0.5.
    EXPECT_NEAR(fall4.front().t, 1 - 0.09375, 1e-6);
    EXPECT_FLOAT_EQ(fall4.back().v, -3);
    EXPECT_NEAR(gesture_pitch_curve("fall", 3, 0.5)->front().t, 0.5, 1e-6);
    EXPECT_NEAR(gesture_pitch_curve("dive", 12, 9)->front().t, 0.4, 1e-6);
    EXPECT_FLOAT_EQ(gesture_pitch_curve("riser", 60, 1)->back().v, 48);
    EXPECT_FLOAT_EQ(gesture_pitch_curve("slide", -7, 1)->back().v, -7);
    // A scoop starts away from the note, so the size 3 appears at the front with its sign turned.
    EXPECT_FLOAT_EQ(gesture_pitch_curve("scoop", 3, 1)->front().v, -3);
    EXPECT_FALSE(gesture_pitch_curve("wobble", 3, 1));
    EXPECT_FALSE(gesture_pitch_curve("Fall", 3, 1));
}

TEST(Gestures, CurveTools) {
    // A point that can't be read is dropped on its own; its neighbours stay.
    EXPECT_EQ(curve_text(parse_curve_text("0:0 x:1 0.5:-1.2 1:-3")), "0:0 0.5:-1.2 1:-3");
    EXPECT_EQ(curve_text(parse_curve_text("1:2 0:0 0.5")), "0:0 1:2");
    // Finite values out of range are moved to the nearest limit, but an infinite position drops
    // the whole point.
    EXPECT_EQ(curve_text(parse_curve_text("-1:100 inf:1 2:-99")), "0:48 1:-48");
    Curve many;
    for (int i = 0; i < 100; ++i) many.push_back({i / 99.0f, 1});
    EXPECT_EQ(normalise_curve_points(many).size(), 64u);
    const Curve c = {{0, 0}, {1, 2}};
    EXPECT_FLOAT_EQ(curve_value_at(c, 0.25f), 0.5f);
    EXPECT_FLOAT_EQ(curve_value_at({}, 0.25f), 0);
    // Where two points share a position, the first one gives the value.
    EXPECT_FLOAT_EQ(curve_value_at({{0.5f, 1}, {0.5f, 3}}, 0.5f), 1);
    // The segment is given backwards, from 0.6 to 0.2, and is stored in order of t. The empty
    // curve stands for a steady 0.5, which fills both ends.
    EXPECT_EQ(set_curve_segment({}, 0.5f, 0.6f, 1, 0.2f, 0), (Curve{{0, 0.5f}, {0.2f, 0}, {0.6f, 1}, {1, 0.5f}}));
    EXPECT_EQ(scale_bend_curve({{0, 0}, {1, -2}}, 60), (Curve{{0, 0}, {1, -48}}));
    EXPECT_EQ(scale_bend_curve({{0, 0}}, 5), (Curve{{0, 0}}));
}

TEST(Gestures, CurveSliceStretchesThePartBetweenTwoPositions) {
    const Curve ramp = {{0, 0}, {0.5f, 2}, {1, 0}};
    const struct {
        Curve in;
        float t0, t1;
        Curve out;
    } cases[] = {
        {{}, 0.2f, 0.8f, {}},
        {ramp, 0.25f, 0.75f, {{0, 1}, {0.5f, 2}, {1, 1}}},
        {ramp, -1, 0.5f, {{0, 0}, {1, 2}}},          // positions held to 0..1
        {ramp, 0.5f, 0.5f, {{0, 2}}},                // no length: the value there
        {{{0, 3}, {1, 3}}, 0.1f, 0.9f, {{0, 3}}},    // flat: one point
        {ramp, 0.5f, 2, {{0, 2}, {1, 0}}},           // the inner point at t0 is not repeated
    };
    for (const auto& k : cases) EXPECT_EQ(curve_slice(k.in, k.t0, k.t1), k.out) << k.t0 << ".." << k.t1;
}

TEST(Gestures, UnusedCurveHelpers) {
    // The peak is the largest distance from zero, so -3 counts as 3.
    EXPECT_FLOAT_EQ(curve_peak({{0, 1}, {0.5f, -3}, {1, 2}}), 3);
    EXPECT_FLOAT_EQ(curve_peak({}), 0);
    // Differences up to about 0.0001 count as equal: 0.00009 passes and 0.0002 doesn't.
    EXPECT_FALSE(curve_differs({{0, 0.5f}, {1, 0.50009f}}, 0.5f));
    EXPECT_TRUE(curve_differs({{0, 0.5f}, {1, 0.5002f}}, 0.5f));
    EXPECT_FALSE(curve_differs({}, 1));
    Curve flat{{0, 0}, {1, 0.00005f}}, bent{{0, 0}, {1, 0.5f}};
    clear_flat_curve(flat, 0);
    clear_flat_curve(bent, 0);
    EXPECT_TRUE(flat.empty());
    EXPECT_EQ(bent.size(), 2u);
    struct Case {
        std::vector<float> a, b;
        float amount;
        bool relative;
        std::vector<float> want;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With the flag true, each value moves straight towards its partner: 0.2 goes halfway to 0.6
    // and becomes 0.4. The result is as long as the shorter list, and a NaN amount leaves the
    // first list as it was.
    for (const Case& c : {Case{{0.2f, 0.4f}, {0.6f, 0.8f}, 0.5f, true, {0.4f, 0.6f}},
                          // the mean of a is 0.3: each value moves by (b - 0.3) / 2
                          Case{{0.2f, 0.4f}, {0.6f, 0.8f}, 0.5f, false, {0.35f, 0.65f}},
                          Case{{0.5f, 0.5f, 0.5f}, {1, 0}, 2, true, {1, 0.02f}},  // amount held to 1, results to 0.02..1
                          Case{{0.5f}, {1}, nan, true, {0.5f}}, Case{{}, {1}, 1, true, {}}}) {
        const std::vector<float> got = blend_values(c.a, c.b, c.amount, c.relative);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6);
    }
}

}  // namespace
}  // namespace tovu::compose
