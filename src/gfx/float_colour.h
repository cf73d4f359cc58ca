#pragma once
// Floating-point colour of the scene renderer and textures: linear r, g, b
// and alpha (values outside 0..1 allowed until packed), the byte packing
// r | g << 8 | b << 16 | a << 24, gradients of colour stops and the six
// blend modes.
#include <cstdint>
#include <vector>

namespace tovu::gfx {

struct Color {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color&) const = default;
};

struct GradientStop {
  float position = 0;
  Color colour;
};

struct ColorGradient {
  std::vector<GradientStop> stops;  // ascending position; equal ones in given order
};

// (Named apart from the canvas's byte modes of span.h, whose tags differ.)
enum class ColorBlendMode : uint8_t { Normal = 0, Add = 1, Multiply = 2, Screen = 3, Overlay = 4, Subtract = 5 };

// One component as a byte: trunc(clamp(c, 0, 1) x 255); NaN gives 0.
uint8_t colour_byte(float c);

// 0xRRGGBB decoded from sRGB to linear, alpha 1; the top byte is ignored.
Color color_from_hex(uint32_t rgb);
// r | g << 8 | b << 16 | a << 24, each through colour_byte (no gamma).
uint32_t color_to_rgba8(const Color& c);
Color color_clamped(const Color& c);
// a (1 - t) + b t per component; t is not clamped.
Color color_lerp(const Color& a, const Color& b, float t);

// Stable sort by position. A NaN position sorts after every number, so the
// sort stays well defined.
ColorGradient gradient_new(std::vector<GradientStop> stops);
// No stops: (0, 0, 0, 0). Outside the stops: the end colour, no
// extrapolation. At a position shared by several stops: the first of them.
Color gradient_sample(const ColorGradient& g, float t);

Color blend_colors(ColorBlendMode mode, const Color& source, const Color& destination);

}  // namespace tovu::gfx
