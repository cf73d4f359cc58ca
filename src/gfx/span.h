#pragma once
// Per-pixel triangle and line routines of the software rasteriser. They draw
// into a canvas window handed in by the caller, clip to it, allocate nothing
// and keep no state, so bands of one frame can run on several threads.
#include <cstdint>

#include "gfx/pixels.h"

namespace tovu::gfx {

// Blend modes: 0 normal, 1 add, 2 multiply, 3 screen, 4 subtract, 5 overlay;
// larger values act as normal.
enum BlendMode : uint8_t { kBlendNormal = 0, kBlendAdd, kBlendMultiply, kBlendScreen, kBlendSubtract, kBlendOverlay };

// The view-depth offset used for perspective-correct depth interpolation. It
// is process-wide: the flush stores the camera's depth offset here before it
// starts drawing, and the triangle routines read it.
void set_perspective_depth_offset(float offset);
float perspective_depth_offset();

// Blends `colour` into pixel (x, y). `linear` blends in linear light.
void blend_pixel(const PixelWindow& w, int32_t x, int32_t y, uint32_t colour, float opacity, uint8_t mode,
                 bool linear);

struct LineContext {
  bool steep = false;
  size_t width = 0;
  size_t height = 0;
  uint32_t colour = 0;
  bool additive = false;
  size_t row0 = 0;  // the canvas row of the window's first row
};
// One pixel of the anti-aliased line; always sets the keep marker.
void plot_coverage(const PixelWindow& w, const LineContext& line, int32_t major, int32_t minor, float coverage);

// Cohen-Sutherland clip to 0..x_limit by 0..y_limit; false when nothing is left.
bool clip_line_rect(float& x0, float& y0, float& x1, float& y1, float x_limit, float y_limit);

void draw_line_blend(const PixelWindow& w, uint32_t colour, uint8_t mode, float opacity, float x0, float y0, float x1,
                     float y1);
void draw_line_wu(const PixelWindow& w, uint32_t colour, bool additive, float x0, float y0, float x1, float y1);
void draw_line_clipped(const PixelWindow& w, uint32_t colour, float x0, float y0, float x1, float y1);

void fill_triangle(const PixelWindow& w, uint32_t colour, float x0, float y0, float x1, float y1, float x2, float y2);
void fill_triangle_blend(const PixelWindow& w, uint32_t colour, uint8_t mode, float opacity, float x0, float y0,
                         float x1, float y1, float x2, float y2);
void fill_triangle_depth(const PixelWindow& w, const DepthWindow& d, uint32_t colour, float x0, float y0, float z0,
                         float x1, float y1, float z1, float x2, float y2, float z2);
void fill_triangle_depth_blend(const PixelWindow& w, const DepthWindow& d, uint32_t colour, uint8_t mode,
                               float opacity, float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                               float y2, float z2);

// A vertex of a per-vertex-colour triangle.
struct ColourVertex {
  float x, y, z;
  uint32_t colour;
};
struct GouraudStyle {
  uint32_t bands = 0;
  float band_softness = 0.0f;
  float opacity = 1.0f;
  uint8_t mode = 0;
  uint8_t mark = 0;
};
void fill_triangle_gouraud(const PixelWindow& w, const ColourVertex& a, const ColourVertex& b, const ColourVertex& c,
                           const GouraudStyle& style);
void fill_triangle_gouraud_depth(const PixelWindow& w, const DepthWindow& d, const ColourVertex& a,
                                 const ColourVertex& b, const ColourVertex& c, const GouraudStyle& style);

// Mixes red/green/blue into `base` by amount 0..1 (8-bit fixed point).
uint32_t mix_colour(uint32_t base, uint32_t red, uint32_t green, uint32_t blue, float amount);

// Brightness banding of one interpolated colour (channels 0..255).
void band_colour(float& r, float& g, float& b, uint32_t bands, float softness);

}  // namespace tovu::gfx
