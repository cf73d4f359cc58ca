// Floating-point colours: hex decoding to linear, byte packing, gradients
// (sorting, shared positions, no extrapolation) and the six blend modes.
#include "gfx/float_colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace tovu::gfx;

namespace {

// Compares channel by channel so that a failure names the channel as well as the case. The default
// tolerance suits expected values worked out in float; a caller whose expected value is a rounded
// literal, such as 0.21586, passes a wider one.
void expect_colour(const Color& got, const Color& want, const char* what, float tol = 1e-6f) {
  EXPECT_NEAR(got.r, want.r, tol) << what;
  EXPECT_NEAR(got.g, want.g, tol) << what;
  EXPECT_NEAR(got.b, want.b, tol) << what;
  EXPECT_NEAR(got.a, want.a, tol) << what;
}

}  // namespace

TEST(FloatColour, HexAndBytes) {
  expect_colour(color_from_hex(0xFFFFFF), {1, 1, 1, 1}, "white");
  expect_colour(color_from_hex(0xAB808080), {0.21586f, 0.21586f, 0.21586f, 1}, "grey, top byte ignored", 1e-5f);
  // 10 / 255 is about 0.039, under the sRGB threshold of 0.04045, so decoding divides by 12.92 and
  // applies no power curve.
  expect_colour(color_from_hex(0x0A0000), {10.0f / 255 / 12.92f, 0, 0, 1}, "dark: the linear piece");
  const uint32_t packed = color_to_rgba8({1, 0.5f, 0, 1});
  // Reading the packed word through memory pins the byte order as r, g, b, a, which is what an
  // RGBA8 upload sees. 0.5 * 255 = 127.5 gives 127, so packing truncates.
  uint8_t bytes[4];
  std::memcpy(bytes, &packed, 4);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[1], 127);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 255);
  // 0.999 * 255 = 254.7 truncates to 254, so 255 needs a full 1.0. Values outside 0 to 1 are
  // clamped and NaN becomes 0.
  const struct {
    float c;
    uint8_t want;
  } cases[] = {{1.0f, 255}, {0.999f, 254}, {-0.3f, 0}, {7.0f, 255}, {NAN, 0}, {0.5f, 127}};
  for (const auto& c : cases) EXPECT_EQ(colour_byte(c.c), c.want) << c.c;
  // No gamma on the way back: decoded grey does not pack to 0x80.
  EXPECT_EQ(color_to_rgba8(color_from_hex(0x808080)) & 0xFF, 55u);
  const Color clamped = color_clamped({-1, 0.25f, 2, 1.5f});
  expect_colour(clamped, {0, 0.25f, 1, 1}, "clamped");
  expect_colour(color_lerp({0, 0, 0, 0}, {1, 2, 3, 4}, 1.5f), {1.5f, 3, 4.5f, 6}, "lerp beyond 1");
}

TEST(FloatColour, Gradients) {
  // Blue has alpha 0.5 so that the cases can tell whether alpha is interpolated along with the
  // colour.
  const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 0.5f}, white{1, 1, 1, 1};
  const ColorGradient unsorted = gradient_new({{1, blue}, {0, red}, {0.5f, green}});
  EXPECT_EQ(unsorted.stops[0].position, 0);
  EXPECT_EQ(unsorted.stops[2].position, 1);
  // Two stops at 0.5 make a hard step: samples up to 0.5 run from red to green, samples above it
  // from white to blue. At 0.75 that is the middle of white and blue, (0.5, 0.5, 1, 0.75).
  const ColorGradient shared = gradient_new({{0, red}, {0.5f, green}, {0.5f, white}, {1, blue}});
  const struct {
    const char* what;
    const ColorGradient& g;
    float t;
    Color want;
  } cases[] = {
      {"halfway between 0 and 0.5", unsorted, 0.25f, {0.5f, 0.5f, 0, 1}},
      {"below the first: exactly it", unsorted, -3, red},
      {"above the last", unsorted, 9, blue},
      {"alpha interpolates", unsorted, 0.75f, {0, 0.5f, 0.5f, 0.75f}},
      {"at a shared position: the first of them", shared, 0.5f, green},
      {"just above: from the second", shared, 0.75f, {0.5f, 0.5f, 1, 0.75f}},
      {"NaN: the last", shared, NAN, blue},
  };
  for (const auto& c : cases) expect_colour(gradient_sample(c.g, c.t), c.want, c.what);
  // With no stops there is no colour to return, so the sample is transparent black.
  expect_colour(gradient_sample(gradient_new({}), 0.5f), {0, 0, 0, 0}, "empty");
  expect_colour(gradient_sample(gradient_new({{3, green}}), -100), green, "one stop");
  // Equal positions keep their given order.
  const ColorGradient ties = gradient_new({{1, blue}, {0.5f, white}, {0.5f, green}});
  EXPECT_EQ(ties.stops[0].colour, white);
  EXPECT_EQ(ties.stops[1].colour, green);
  // A NaN position is sorted last rather than breaking the sort.
  const ColorGradient odd = gradient_new({{NAN, white}, {1, blue}, {0, red}});
  // Red and blue still come out in order by position although the NaN stop was given first.
  EXPECT_EQ(odd.stops[0].colour, red);
  EXPECT_TRUE(std::isnan(odd.stops[2].position));
}

TEST(FloatColour, BlendModes) {
  const Color s{0.6f, 0.2f, 1.0f, 0.5f}, d{0.5f, 0.8f, 0.25f, 0.4f};
  // Union of the two alphas, sa + da - sa * da = 0.7, shared by Screen and Overlay.
  const float ca = 0.5f + 0.4f - 0.2f;
  const struct {
    ColorBlendMode mode;
    Color want;
  } cases[] = {
      {ColorBlendMode::Normal, {0.55f, 0.5f, 0.625f, 0.7f}},
      {ColorBlendMode::Add, {0.8f, 0.9f, 0.75f, 0.9f}},
      {ColorBlendMode::Multiply, {0.3f, 0.16f, 0.25f, 0.2f}},
      {ColorBlendMode::Screen, {0.8f, 0.84f, 1.0f, ca}},
      // d 0.5 takes the second formula; 0.25 the first.
      {ColorBlendMode::Overlay, {1 - 2 * 0.4f * 0.5f, 1 - 2 * 0.8f * 0.2f, 2 * 1.0f * 0.25f, ca}},
      {ColorBlendMode::Subtract, {0.2f, 0.7f, 0.0f, 0.4f}},
  };
  // The mode's number is the label. The temporary string lives until the end of the full
  // expression, so its c_str() stays valid during the call.
  for (const auto& c : cases)
    expect_colour(blend_colors(c.mode, s, d), c.want, std::to_string(static_cast<int>(c.mode)).c_str(), 1e-6f);
  // Add clamps its result: 0.2 + 1 and the alpha sum 0.3 + 1 both stop at 1.
  expect_colour(blend_colors(ColorBlendMode::Add, {1, 1, 1, 1}, {0.2f, 0.9f, 0, 0.3f}), {1, 1, 1, 1}, "add white");
  // Normal does not clamp.
  EXPECT_FLOAT_EQ(blend_colors(ColorBlendMode::Normal, {2, 0, 0, 1}, d).r, 2.0f);
  // Pins the numeric value, so reordering the enumerators fails here.
  EXPECT_EQ(static_cast<int>(ColorBlendMode::Subtract), 5);
}
