// SVG text from outside, rendered in its bounded child: every input ends
// with a picture of the asked width or a reason, within the bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "gfx/image.h"

using namespace tovu::gfx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::uint64_t kWidth = 96;
    const SvgBounds bounds{2, 6, std::uint64_t{1} << 30};
    const ImageResult r = svg_rasterize(std::string_view(reinterpret_cast<const char*>(data), size), kWidth, 0, bounds);
    if (!r.image) {
        FUZZ_CHECK(!r.error.empty());
        return 0;
    }
    const Image& im = *r.image;
    FUZZ_CHECK(im.width == kWidth);
    FUZZ_CHECK(im.height >= 1 && im.height <= kMaxResizeSide);
    FUZZ_CHECK(im.rgba.size() == std::size_t{im.width} * im.height * 4);
    return 0;
}
