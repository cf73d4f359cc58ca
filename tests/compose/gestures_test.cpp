#include "compose/gestures.h"

#include <gtest/gtest.h>

namespace tovu::compose {
namespace {

TEST(Gestures, CurvesOfTheWords) {
    const Curve fall4 = *gesture_pitch_curve("fall", 3, 4);
    EXPECT_NEAR(fall4.front().t, 1 - 0.09375, 1e-6);
    EXPECT_FLOAT_EQ(fall4.back().v, -3);
    EXPECT_NEAR(gesture_pitch_curve("fall", 3, 0.5)->front().t, 0.5, 1e-6);
    EXPECT_NEAR(gesture_pitch_curve("dive", 12, 9)->front().t, 0.4, 1e-6);
    EXPECT_FLOAT_EQ(gesture_pitch_curve("riser", 60, 1)->back().v, 48);
    EXPECT_FLOAT_EQ(gesture_pitch_curve("slide", -7, 1)->back().v, -7);
    EXPECT_FLOAT_EQ(gesture_pitch_curve("scoop", 3, 1)->front().v, -3);
    EXPECT_FALSE(gesture_pitch_curve("wobble", 3, 1));
    EXPECT_FALSE(gesture_pitch_curve("Fall", 3, 1));
}

TEST(Gestures, CurveTools) {
    EXPECT_EQ(curve_text(parse_curve_text("0:0 x:1 0.5:-1.2 1:-3")), "0:0 0.5:-1.2 1:-3");
    EXPECT_EQ(curve_text(parse_curve_text("1:2 0:0 0.5")), "0:0 1:2");
    EXPECT_EQ(curve_text(parse_curve_text("-1:100 inf:1 2:-99")), "0:48 1:-48");
    Curve many;
    for (int i = 0; i < 100; ++i) many.push_back({i / 99.0f, 1});
    EXPECT_EQ(normalise_curve_points(many).size(), 64u);
    const Curve c = {{0, 0}, {1, 2}};
    EXPECT_FLOAT_EQ(curve_value_at(c, 0.25f, 0), 0.5f);
    EXPECT_FLOAT_EQ(curve_value_at({}, 0.25f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(curve_value_at({{0.5f, 1}, {0.5f, 3}}, 0.5f, 0), 1);
    EXPECT_EQ(set_curve_segment({}, 0.5f, 0.6f, 1, 0.2f, 0), (Curve{{0, 0.5f}, {0.2f, 0}, {0.6f, 1}, {1, 0.5f}}));
    EXPECT_EQ(scale_bend_curve({{0, 0}, {1, -2}}, 60), (Curve{{0, 0}, {1, -48}}));
    EXPECT_EQ(scale_bend_curve({{0, 0}}, 5), (Curve{{0, 0}}));
}

}  // namespace
}  // namespace tovu::compose
