// Font files from outside bytes, through the raster font and the glyph
// atlas: a face that opens draws text into a small buffer, packs an atlas
// and builds a text mesh. Nothing may be written outside the buffer or the
// atlas, and every mesh index names a vertex.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "font/raster_font.h"
#include "fuzz_input.h"

using namespace tovu::font;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    RasterFontResult r = raster_font_from_bytes(bytes);
    if (!r.font) {
        FUZZ_CHECK(!r.error.empty());
        return 0;
    }
    constexpr uint32_t kGround = 0xFF000000u;
    std::vector<uint32_t> pixels(48 * 32 + 16, kGround);
    raster_draw_text(*r.font, pixels.data(), 48, 32, 48 * 32, -3.5f, -2, 18, 0x00FFFFFF, "Ag é漢");
    for (std::size_t i = 48 * 32; i < pixels.size(); ++i) FUZZ_CHECK(pixels[i] == kGround);
    FUZZ_CHECK(!(raster_text_width(*r.font, "Ag", 18) < 0));
    GlyphAtlasResult a = glyph_atlas_new(bytes, 40);
    FUZZ_CHECK(a.atlas.has_value());
    const tovu::gfx::GeometryMesh m = atlas_text_mesh(*a.atlas, "Ag é漢 Ag", 14, {1, 1, 1, 1});
    FUZZ_CHECK(a.atlas->pixels.size() == 40u * 40u * 4u);
    FUZZ_CHECK(m.indices.size() % 6 == 0 && m.vertices.size() * 6 == m.indices.size() * 4);
    for (uint32_t i : m.indices) FUZZ_CHECK(i < m.vertices.size());
    return 0;
}
