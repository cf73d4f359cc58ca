#pragma once
// A floating-point light buffer: three planes of light in 0..1 that can be
// spread to neighbouring pixels and written or added onto canvas pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovu::gfx {

struct LightBuffer {
  std::vector<float> red, green, blue;
  size_t width = 0, height = 0;
};

LightBuffer light_buffer_new(size_t width, size_t height);
// Planes grown with zeros or shortened to width * height values.
void light_buffer_resize(LightBuffer& b, size_t width, size_t height);
// Spreads light to the four neighbours, in place, rows then columns.
void light_buffer_spread(LightBuffer& b, float strength);
// Writes lit pixels (any plane above 0), posterised to `levels` bands.
void light_buffer_write(const LightBuffer& b, std::vector<uint32_t>& pixels, uint32_t levels);
// Adds the light onto lit pixels, capped per channel.
void light_buffer_add(const LightBuffer& b, std::vector<uint32_t>& pixels);

}  // namespace tovu::gfx
