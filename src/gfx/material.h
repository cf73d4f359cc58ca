#pragma once
// Textures and surface materials of the scene renderer: RGBA byte textures
// with texel access and wrapping bilinear sampling, and the material that
// colours a mesh (texture or base colour, colour factor, emissive colour,
// alpha mode).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "gfx/float_colour.h"

namespace tovu::gfx {

// Four bytes a texel (r, g, b, a), rows top to bottom; data holds exactly
// width x height x 4 bytes.
struct TextureData {
  std::vector<uint8_t> data;
  size_t width = 0;
  size_t height = 0;
};

struct AlphaMode {
  enum class Kind : uint8_t { Opaque = 0, Mask = 1, Blend = 2, Transparent = 3 };
  Kind kind = Kind::Opaque;
  float cutoff = 0.5f;  // read only by Mask: alpha below it is discarded
  static AlphaMode opaque() { return {}; }
  static AlphaMode mask(float cutoff) { return {Kind::Mask, cutoff}; }
  static AlphaMode blend() { return {Kind::Blend, 0.5f}; }
  static AlphaMode transparent() { return {Kind::Transparent, 0.5f}; }
};

struct Material {
  std::optional<TextureData> texture;  // replaces base_color as the surface colour
  std::optional<TextureData> secondary_texture;
  AlphaMode alpha_mode;
  Color base_color{1, 1, 1, 1};
  Color emissive{0, 0, 0, 1};
  Color color_factor{1, 1, 1, 1};
  float surface_params[2] = {0.0f, 0.8f};
  bool surface_flag = false;
};

// Every byte 0.
TextureData texture_new(size_t width, size_t height);
// Every texel the colour's bytes.
TextureData texture_filled(size_t width, size_t height, const Color& c);
// Bytes / 255; outside the texture transparent black.
Color texture_get_pixel(const TextureData& t, size_t x, size_t y);
// Outside the texture nothing happens.
void texture_set_pixel(TextureData& t, size_t x, size_t y, const Color& c);
// Bilinear, texel centres on integer coordinates, wrapping by the magnitude
// of the fractional part (u = -0.25 samples like 0.25, u = 1 like 0). An
// empty texture samples as transparent black.
Color texture_sample(const TextureData& t, float u, float v);

Material material_with_texture(Material m, TextureData texture);
// color_factor x (the texture's sample, or base_color without one).
Color material_sample(const Material& m, float u, float v);

}  // namespace tovu::gfx
