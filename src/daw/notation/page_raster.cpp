/*
 * Draws an SVG page to a PNG file on white paper. Font family names in the text are first swapped
 * for the names stored in the font data, using a process-wide cache; the drawing is then flattened
 * to RGB, encoded and written.
 */
#include "daw/notation/page_raster.h"

#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "daw/notation/score_fonts.h"
#include "gfx/image.h"
#include "gfx/image_files.h"
#include "platform/atomic_file.h"
#include <cstring>

namespace tovu::daw::notation {

namespace {

// The faces of the fonts folder under the names their files declare: the
// pages name them by their CSS families, the renderer knows them by the
// names stored in the font data.
struct FontCache {
    // Guards the other members; aliases_for holds it while it fills or copies them.
    std::mutex lock;
    // Tells a cache never filled from one filled for an empty folder name.
    bool built = false;
    std::string folder;
    // Pairs of the family a page uses and the name in the font data.
    std::vector<std::pair<std::string, std::string>> aliases;
};

FontCache& font_cache() {
    static FontCache cache;
    return cache;
}

std::vector<std::pair<std::string, std::string>> aliases_for(const std::string& folder) {
    FontCache& c = font_cache();
    std::lock_guard<std::mutex> guard(c.lock);
    // One folder is held at a time; asking for another discards the previous aliases.
    if (!c.built || c.folder != folder) {
        c.aliases.clear();
        for (const FontEntry& f : score_fonts_in_folder(folder)) {
            if (auto name = font_family_name(f.bytes)) c.aliases.emplace_back(f.family, *name);
        }
        c.folder = folder;
        c.built = true;
    }
    // Returned by value, so the caller reads its copy after the lock is released.
    return c.aliases;
}

void page_raster_replace_all(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // name is not replaced again without end.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
}

}  // namespace

std::variant<RasterSize, std::string> rasterize_page(const std::string& svg, std::uint32_t width,
                                                     const std::string& fonts_folder, const std::string& png_path) {
    std::string text = svg;
    for (const auto& [css, face] : aliases_for(fonts_folder)) page_raster_replace_all(text, css, face);
    if (width == 0) return std::string("the page is too large to draw");
    gfx::ImageResult drawn = gfx::svg_rasterize(text, width, 0);
    if (!drawn.image) return "the page could not be drawn: " + drawn.error;
    const gfx::Image& im = *drawn.image;
    // Widened before multiplying, so the byte count is computed in size_t.
    std::vector<std::uint8_t> rgb(std::size_t(im.width) * im.height * 3);
    for (std::size_t i = 0, n = std::size_t(im.width) * im.height; i < n; ++i) {
        unsigned a = im.rgba[4 * i + 3];
        for (int c = 0; c < 3; ++c) {
            // Over opaque white paper.
            unsigned v = im.rgba[4 * i + std::size_t(c)];
            // Adding 127 rounds to the nearest value: v = 100 with a = 51 gives (5100 + 52020 +
            // 127) / 255 = 224.
            rgb[3 * i + std::size_t(c)] = std::uint8_t((v * a + 255u * (255u - a) + 127u) / 255u);
        }
    }
    std::vector<std::uint8_t> png = gfx::encode_png_rgb(rgb, im.width, im.height);
    if (png.empty()) return std::string("the page is too large to draw");
    int err = platform::write_file_atomic(png_path, png);
    if (err != 0) return png_path + ": " + std::strerror(err);
    return RasterSize{im.width, im.height};
}

}  // namespace tovu::daw::notation
