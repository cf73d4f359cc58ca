#pragma once
// The decoders behind decode_image, one per format, each into 8-bit RGBA.
// The picture's size is read and checked against `max_pixels` before any
// pixel buffer is made.
#include <cstdint>
#include <string_view>

#include "gfx/image.h"

namespace tovu::gfx::formats {

enum class Format { png, jpeg, gif, webp, bmp_tga, unsupported };

// Which decoder reads these bytes, from their first bytes.
Format sniff(std::string_view bytes);

ImageResult decode_png(std::string_view bytes, uint64_t max_pixels);
ImageResult decode_jpeg(std::string_view bytes, uint64_t max_pixels);
ImageResult decode_gif(std::string_view bytes, uint64_t max_pixels);

}  // namespace tovu::gfx::formats
