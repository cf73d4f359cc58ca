// BMP and Targa through the single-header image library, compiled here with
// its readers of every other format left out, so that no other format can
// reach them whatever the bytes say. Built outside the unity build: the
// library's definitions are private to this file.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>

#include "gfx/image_formats.h"

namespace tovu::gfx::formats {

ImageResult decode_bmp_tga(std::string_view bytes, uint64_t max_pixels) {
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int size = static_cast<int>(bytes.size());  // the caller keeps it below INT_MAX
  int w = 0, h = 0, comp = 0;
  // The header alone first: a hostile size is refused before any buffer.
  if (!stbi_info_from_memory(data, size, &w, &h, &comp)) return {std::nullopt, "unsupported format"};
  if (!pixels_allowed(w, h, max_pixels)) return {std::nullopt, "image too large"};
  stbi_uc* px = stbi_load_from_memory(data, size, &w, &h, &comp, 4);
  if (!px) {
    const char* why = stbi_failure_reason();
    return {std::nullopt, why ? why : "corrupt image"};
  }
  ImageResult r;
  if (pixels_allowed(w, h, max_pixels)) {
    Image im;
    im.rgba.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    im.width = static_cast<uint32_t>(w);
    im.height = static_cast<uint32_t>(h);
    r.image = std::move(im);
  } else {
    r.error = "image too large";
  }
  stbi_image_free(px);
  return r;
}

}  // namespace tovu::gfx::formats
