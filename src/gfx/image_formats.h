#pragma once
// The decoders behind decode_image, one per format, each into 8-bit RGBA.
// The picture's size is read and checked against `max_pixels` before any
// pixel buffer is made.
#include <cstdint>
#include <string_view>

#include "gfx/image.h"

namespace tovu::gfx::formats {

enum class Format { png, jpeg, gif, webp, bmp_tga, unsupported };

// Whether a picture of w x h pixels may be made: both sides at least 1,
// at most `max_pixels` pixels and within the general image limit.
bool pixels_allowed(int64_t w, int64_t h, uint64_t max_pixels);

// Which decoder reads these bytes, from their first bytes.
Format sniff(std::string_view bytes);

ImageResult decode_png(std::string_view bytes, uint64_t max_pixels);
ImageResult decode_jpeg(std::string_view bytes, uint64_t max_pixels);
ImageResult decode_gif(std::string_view bytes, uint64_t max_pixels);
ImageResult decode_bmp_tga(std::string_view bytes, uint64_t max_pixels);

}  // namespace tovu::gfx::formats
