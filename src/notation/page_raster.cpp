#include "notation/page_raster.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "font/app_fonts.h"
#include "gfx/image.h"
#include "gfx/image_files.h"
#include "platform/atomic_file.h"

namespace tovu::daw::notation {

namespace {

// Widest side and largest pixel count a preview page is drawn at: a 3200
// pixel wide portrait page needs about 3200 x 4530.
constexpr std::uint32_t kMostPageSide = 16384;
constexpr std::uint64_t kMostPagePixels = std::uint64_t{1} << 25;

// The score faces of one fonts folder, lent to the system renderer, and
// the names their files declare: the pages name the faces by their CSS
// families, the renderer knows them by the names stored in the font data.
struct FontCache {
    std::mutex lock;
    bool built = false;
    std::string folder;
    std::vector<std::pair<std::string, std::string>> aliases;
    std::uint64_t builds = 0;
};

FontCache& font_cache() {
    static FontCache cache;
    return cache;
}

struct ScoreFontFile {
    const char* file;
    const char* family;
};
constexpr ScoreFontFile kScoreFontFiles[] = {{"Viravo.vaz", "TDQDaemon"}, {"Zurodivi.zar", "TDQChesilin"}};

std::vector<std::pair<std::string, std::string>> aliases_for(const std::string& folder) {
    FontCache& c = font_cache();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.built || c.folder != folder) {
        std::vector<std::string> paths;
        for (const ScoreFontFile& f : kScoreFontFiles) paths.push_back((std::filesystem::path(folder) / f.file).string());
        // An empty folder text names no folder: nothing is lent.
        if (folder.empty()) paths.clear();
        const std::vector<std::string> names = font::lend_font_files(paths);
        c.aliases.clear();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (!names[i].empty()) c.aliases.emplace_back(kScoreFontFiles[i].family, names[i]);
        c.folder = folder;
        c.built = true;
        ++c.builds;
    }
    return c.aliases;
}

void page_raster_replace_all(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
}

}  // namespace

std::uint64_t score_font_cache_builds() {
    FontCache& c = font_cache();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.builds;
}

std::variant<RasterSize, std::string> rasterize_page(const std::string& svg, std::uint32_t width,
                                                     const std::string& fonts_folder, const std::string& png_path) {
    std::string text = svg;
    for (const auto& [css, face] : aliases_for(fonts_folder)) page_raster_replace_all(text, css, face);
    // A page of many systems at 3200 pixels takes seconds, not the
    // fraction a picture gets.
    const gfx::SvgBounds bounds{30, 90, std::uint64_t{1} << 30};
    gfx::ImageResult drawn = gfx::svg_rasterize_page(text, width, kMostPageSide, kMostPagePixels, bounds);
    if (!drawn.image) {
        if (drawn.error == gfx::kSvgTooLarge) return std::string("the page is too large to draw");
        return "the page could not be drawn: " + drawn.error;
    }
    const gfx::Image& im = *drawn.image;
    std::vector<std::uint8_t> rgb(std::size_t(im.width) * im.height * 3);
    for (std::size_t i = 0, n = std::size_t(im.width) * im.height; i < n; ++i) {
        unsigned a = im.rgba[4 * i + 3];
        for (int c = 0; c < 3; ++c) {
            // Over opaque white paper.
            unsigned v = im.rgba[4 * i + std::size_t(c)];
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
