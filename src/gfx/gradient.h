#pragma once
// Canvas routines that blend straight into the pixels through blend_pixel:
// gradient rectangles and triangles (per channel or in OKLab), the soft-edged
// ellipse of the shadow built-ins, and the depth-of-field blur.
#include <cstdint>

#include "gfx/pixels.h"

namespace tovu::gfx {

struct BlendSettings {
  float opacity = 1.0f;   // clamped to 0..1 where used
  uint8_t mode = 0;       // blend mode byte
  bool linear = false;    // blend in linear light
  bool perceptual = true; // interpolate gradients in OKLab
};

void grad_rect(const PixelWindow& w, const BlendSettings& s, float x, float y, float width, float height,
               uint32_t colour_a, uint32_t colour_b, bool vertical);

struct GradVertex {
  float x, y;
  uint32_t colour;
};
void grad_triangle(const PixelWindow& w, const BlendSettings& s, const GradVertex& v0, const GradVertex& v1,
                   const GradVertex& v2);

// Radii below 0.5 count as 0.5; softness 0..1 is the fraction of the radius
// over which the edge fades out.
void fill_ellipse_soft(const PixelWindow& w, float cx, float cy, float rx, float ry, uint32_t colour, float opacity,
                       float softness, uint8_t mode, bool linear);

// Largest blur radius honoured by depth_blur; larger radii blur at this one.
inline constexpr uint64_t kMaxBlurRadius = 4096;

// Blurs pixels away from the focus depth: nothing unless the depth buffer
// holds exactly one value per pixel and the canvas is at least 4 x 4.
void depth_blur(const PixelWindow& w, const float* depth, size_t depth_count, float focus, float range,
                uint64_t radius, float fringe);

}  // namespace tovu::gfx
