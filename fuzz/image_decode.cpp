// Raster images from outside bytes: PNG, JPEG, GIF, WebP, BMP and Targa,
// and everything else refused. A decoded picture has exactly its pixels;
// a refused one says why.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "gfx/image.h"

using namespace tovu::gfx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A small ceiling keeps each run short; the size check itself is part
    // of what is tried.
    constexpr std::uint64_t kPixels = std::uint64_t{1} << 20;
    const ImageResult r = decode_image(std::string_view(reinterpret_cast<const char*>(data), size), kPixels);
    if (!r.image) {
        FUZZ_CHECK(!r.error.empty());
        return 0;
    }
    const Image& im = *r.image;
    FUZZ_CHECK(im.width > 0 && im.height > 0);
    FUZZ_CHECK(std::uint64_t{im.width} * im.height <= kPixels);
    FUZZ_CHECK(im.rgba.size() == std::size_t{im.width} * im.height * 4);
    return 0;
}
