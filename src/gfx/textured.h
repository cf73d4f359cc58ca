#pragma once
// Image-sampled triangles: perspective-correct texture coordinates, bilinear
// filtering with wrap-around, a tint, optional ripples, point lights and fog
// from a shared scene environment, a see-through hole, and alpha or additive
// blending with an optional depth test and depth write.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/draw_list.h"
#include "gfx/pixels.h"
#include "gfx/scene_records.h"

namespace tovu::gfx {

// A sampled image: alpha in bits 24-31, then red, green, blue. Lookups wrap
// by masking with width - 1 and height - 1 (exact for powers of two).
struct SampledImage {
  std::vector<uint32_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  // Non-zero sizes and at least width x height pixels.
  bool usable() const {
    return width != 0 && height != 0 && pixels.size() / width >= height;
  }
};

using TexData = SampledImage;

// "TexData(<width>x<height>)", as in TexData(64x64).
std::string sampled_image_text(const SampledImage& image);

struct Ripple {
  float cx = 0, cz = 0, radius = 0, amplitude = 0, wavelength = 1, width = 1;
};

struct SceneEnvironment {
  std::vector<PointLight> lights;
  std::vector<Ripple> ripples;
  float ambient = 1.0f;
  float fog_start = 0.0f, fog_end = 0.0f;
  uint32_t fog_colour = 0;
  uint8_t lighting = 0;
};

struct TexturedStyle {
  uint32_t tint = 0xFFFFFF;
  SeeThroughHole hole;
  uint8_t depth_write = 0;
  uint8_t mode = 0;
  float opacity = 1.0f;
};

// Draws one image-sampled triangle into the window (canvas coordinates; the
// window knows its first row). `env` may be null.
void fill_triangle_textured(const PixelWindow& pixels, const DepthWindow* depth, const TexturedVertex& a,
                            const TexturedVertex& b, const TexturedVertex& c, const SampledImage& image,
                            const TexturedStyle& style, const SceneEnvironment* env);

// The same without a scene environment (no ripples, lights or fog).
void fill_triangle_textured_plain(const PixelWindow& pixels, const DepthWindow* depth, const TexturedVertex& a,
                                  const TexturedVertex& b, const TexturedVertex& c, const SampledImage& image,
                                  const TexturedStyle& style);

// The routine of a queued image triangle.
void fill_triangle_textured(const PixelWindow& pixels, const DepthWindow* depth, const DrawCmd& cmd);

}  // namespace tovu::gfx
