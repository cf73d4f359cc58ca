#pragma once
// What every widget body produces: filled polygons and open polylines in
// canvas pixels, with the shape and colour helpers the bodies share, the
// six-colour theme, and the painter that renders a drawing onto a canvas.
#include <array>
#include <cstdint>
#include <vector>

#include "gfx/pixels.h"

namespace tovu::ui {

struct Pt {
  float x, y;
};

struct WidgetShape {
  uint32_t colour;  // 0x00RRGGBB
  std::vector<Pt> points;
};

// Fills render first (each one closed polygon, non-zero winding), then the
// strokes (open polylines), so outlines lie on top.
struct WidgetDraw {
  std::vector<WidgetShape> fills;
  std::vector<WidgetShape> strokes;

  void fill(uint32_t colour, std::vector<Pt> pts) { fills.push_back({colour, std::move(pts)}); }
  void stroke(uint32_t colour, std::vector<Pt> pts) { strokes.push_back({colour, std::move(pts)}); }
  void line(uint32_t colour, float x0, float y0, float x1, float y1) { stroke(colour, {{x0, y0}, {x1, y1}}); }
  void fill_rect(uint32_t colour, float x, float y, float w, float h);
  void outline_rect(uint32_t colour, float x, float y, float w, float h);
};

// Theme slots: 0 accent, 1 positive, 2 track, 3 alert, 4 light, 5 background.
using Theme = std::array<uint32_t, 6>;
inline constexpr Theme kDefaultTheme = {0x00D2FF, 0x28FFB4, 0x2C3E64, 0xFF5A5A, 0xBEEBFF, 0x0A1018};

// n + 1 points on the circle, angle 0 to the right and pi/2 downwards.
std::vector<Pt> arc_points(float cx, float cy, float r, float a0, float a1, uint32_t n);
// The chamfered rectangle, closed (9 points).
std::vector<Pt> octagon(float x, float y, float w, float h, float c);

// Per-channel colour arithmetic on 0..255, truncated and saturated.
uint32_t scale_rgb(uint32_t c, float k);
uint32_t lighten(uint32_t c, float k);
uint32_t mix_rgb(uint32_t a, uint32_t b, float t);

// Fills through the anti-aliased contour filler, strokes as one-pixel
// anti-aliased segments (a segment with a non-finite end is skipped); both
// add instead of blending when `additive`.
void paint_widget(const gfx::PixelWindow& w, const WidgetDraw& d, bool additive);

}  // namespace tovu::ui
