// Easing curves: the name parsers and every curve's values, ends and
// worked values.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/easing.h"

using namespace tovu::ui;

// This parser ignores case and takes a hyphen, underscore, space or middle dot between the words
// alike. A bare family name picks one variant, such as elastic for ElasticOut. Names it does not
// know, among them the empty string and run-together ones like bounceinout, give Linear.
TEST(Easing, ParseEaseNames) {
  struct Case {
    const char* name;
    EaseFunction f;
  } cases[] = {
      {"linear", EaseFunction::Linear},      {"Quad-In", EaseFunction::QuadIn},
      {"QUAD_IN", EaseFunction::QuadIn},     {"quad in", EaseFunction::QuadIn},
      {"quad in out", EaseFunction::QuadInOut}, {"Smooth", EaseFunction::CubicInOut},
      {"elastic", EaseFunction::ElasticOut}, {"bounce", EaseFunction::BounceOut},
      {"overshoot", EaseFunction::BackOut},  {"ease_in_quad", EaseFunction::Linear},
      {"3", EaseFunction::Linear},           {"", EaseFunction::Linear},
      {"expo·in", EaseFunction::ExpoIn},     {"sine_in_out", EaseFunction::SineInOut},
      {"BAC\u212A IN", EaseFunction::BackIn},  // the Kelvin sign lower-cases to k
      {"bounceinout", EaseFunction::Linear}, {"elasticinout", EaseFunction::Linear},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_ease(c.name), c.f) << c.name;
}

// The fallback here is QuadInOut, not Linear, so linear has to be recognised by name. A hyphen
// counts as an underscore but a space does not: "ease out" falls back. The in-out forms are
// spelled inout, so cubic_in_out also falls back, and quartout is known where quadout is not.
TEST(Easing, ParseEasingNames) {
  struct Case {
    const char* name;
    Easing e;
  } cases[] = {
      {"linear", Easing::Linear},         {"Ease-Out", Easing::QuadOut},      {"easeout", Easing::QuadInOut},
      {"ease out", Easing::QuadInOut},    {"", Easing::QuadInOut},            {"ease_in", Easing::QuadIn},
      {"cubic_in_out", Easing::QuadInOut}, {"cubic_inout", Easing::CubicInOut}, {"quartout", Easing::QuartOut},
      {"quart_out", Easing::QuartOut},    {"sine", Easing::SineInOut},        {"sine_inout", Easing::SineInOut},
      {"sine_in_out", Easing::QuadInOut}, {"quad_inout", Easing::QuadInOut},  {"quad_in_out", Easing::QuadInOut},
      {"EXPO", Easing::ExpoOut},          {"back-out", Easing::BackOut},      {"elastic", Easing::ElasticOut},
      {"bounce_out", Easing::BounceOut},  {"quadout", Easing::QuadInOut},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_easing(c.name), c.e) << c.name;
}

TEST(Easing, EveryCurveIsExactAtItsEndsAndClampsOutside) {
  // Both loops walk the tags from 0 to BounceOut, so they rely on the values being contiguous with
  // BounceOut last; a curve added after it would go untested.
  for (int f = 0; f <= static_cast<int>(EaseFunction::BounceOut); ++f) {
    const auto e = static_cast<EaseFunction>(f);
    EXPECT_EQ(ease_eval(e, -3.0f), 0.0f) << f;
    EXPECT_EQ(ease_eval(e, 0.0f), 0.0f) << f;
    EXPECT_EQ(ease_eval(e, 1.0f), 1.0f) << f;
    EXPECT_EQ(ease_eval(e, 7.0f), 1.0f) << f;
  }
  for (int f = 0; f <= static_cast<int>(Easing::BounceOut); ++f) {
    const auto e = static_cast<Easing>(f);
    EXPECT_EQ(easing_eval(e, -3.0f), 0.0f) << f;
    EXPECT_EQ(easing_eval(e, 1.0f), 1.0f) << f;
    EXPECT_EQ(easing_eval(e, 7.0f), 1.0f) << f;
  }
  EXPECT_TRUE(std::isnan(ease_eval(EaseFunction::Linear, NAN)));
  // NaN fails every ordered comparison. Linear hands it back to the caller, while Step still
  // settles on its end value.
  EXPECT_EQ(ease_eval(EaseFunction::Step, NAN), 1.0f);
}

TEST(Easing, WorkedValues) {
  // Step holds 0 until t reaches 1, with no rounding near the end.
  EXPECT_EQ(ease_eval(EaseFunction::Step, 0.999f), 0.0f);
  EXPECT_EQ(ease_eval(EaseFunction::CubicInOut, 0.5f), 0.5f);
  EXPECT_EQ(ease_eval(EaseFunction::QuadInOut, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(ease_eval(EaseFunction::QuadIn, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(ease_eval(EaseFunction::SineInOut, 0.5f), 0.5f);
  // The exponential curve gives 2^(10 * 0.5 - 10) = 2^-5 = 0.03125.
  EXPECT_FLOAT_EQ(ease_eval(EaseFunction::ExpoIn, 0.5f), 0.03125f);
  // The second bounce arc gives 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75 = 0.015625 + 0.75.
  EXPECT_FLOAT_EQ(ease_eval(EaseFunction::BounceOut, 0.5f), 0.765625f);
  // Bounce-in is bounce-out mirrored: 1 - 0.765625 = 0.234375.
  EXPECT_FLOAT_EQ(ease_eval(EaseFunction::BounceIn, 0.5f), 0.234375f);
  // Back-in dips to about -0.1 near t = 0.42; back-out passes 1.
  float lo = 1;
  // The minimum is taken over 101 samples, so the dip is only found to the nearest hundredth of t;
  // hence the loose tolerance below.
  for (int i = 0; i <= 100; ++i) lo = std::min(lo, ease_eval(EaseFunction::BackIn, static_cast<float>(i) / 100));
  EXPECT_NEAR(lo, -0.1f, 0.01f);
  EXPECT_GT(ease_eval(EaseFunction::BackOut, 0.6f), 1.0f);
  EXPECT_LT(ease_eval(EaseFunction::ElasticOut, 0.3f) - 1.0f, 0.1f);
  EXPECT_FLOAT_EQ(easing_eval(Easing::QuadOut, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(easing_eval(Easing::SineInOut, 0.5f), 0.5f);
  EXPECT_EQ(easing_eval(Easing::QuadInOut, 0.0f), 0.0f);
}

TEST(Easing, TweenRecord) {
  Tween tw{10, 20, 2, 0, Easing::Linear};
  // One of two seconds has passed, so the value is halfway from 10 to 20.
  EXPECT_FLOAT_EQ(tween_advance(tw, 1), 15);
  EXPECT_EQ(tween_advance(tw, 5), 20.0f);  // stops at the duration, exactly the end value
  EXPECT_EQ(tw.elapsed, 2.0f);
  Tween nan_duration{0, 1, NAN, 0, Easing::Linear};
  // No elapsed time can be compared with a NaN duration, so the clock is not stopped and reaches
  // 3. The returned value is left unchecked.
  tween_advance(nan_duration, 3);
  EXPECT_EQ(nan_duration.elapsed, 3.0f);
  EXPECT_FLOAT_EQ(eased_lerp(Easing::QuadIn, 0, 100, 0.5f), 25);
}

// The two enums number the bounce curves differently, so a tag must be carried from one to the
// other by name. A cast through int would exchange bounce-in and bounce-out.
TEST(SceneEase, SameCurvesWithTheBounceTagsSwapped) {
  EXPECT_EQ(static_cast<int>(tovu::gfx::EaseFunction::BounceOut), 19);
  EXPECT_EQ(static_cast<int>(tovu::gfx::EaseFunction::BounceIn), 20);
  // The last t lies past the end, so the clamping is compared as well.
  for (float t : {0.1f, 0.35f, 0.8f, 1.7f}) {
    EXPECT_EQ(ease_eval(tovu::gfx::EaseFunction::BounceOut, t), ease_eval(EaseFunction::BounceOut, t));
    EXPECT_EQ(ease_eval(tovu::gfx::EaseFunction::BounceIn, t), ease_eval(EaseFunction::BounceIn, t));
    EXPECT_EQ(ease_eval(tovu::gfx::EaseFunction::ElasticIn, t), ease_eval(EaseFunction::ElasticIn, t));
  }
  using tovu::gfx::progress_ratio;
  // The ratio is the first field over the third, 3 / 4, and the middle field has no effect. A
  // total of zero or less gives 0, and the result is held between 0 and 1.
  EXPECT_EQ(progress_ratio({3, 99, 4}), 0.75f);
  EXPECT_EQ(progress_ratio({3, 0, 0}), 0.0f);
  EXPECT_EQ(progress_ratio({3, 0, -2}), 0.0f);
  EXPECT_EQ(progress_ratio({9, 0, 4}), 1.0f);
  EXPECT_EQ(progress_ratio({-1, 0, 4}), 0.0f);
}
