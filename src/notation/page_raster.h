// One printed page drawn into a PNG file for the on-screen preview.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace tovu::daw::notation {

struct RasterSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Draws the SVG page `width` pixels wide on white and writes the PNG to
// `png_path`; the size drawn, or the error text. The score faces of
// `fonts_folder` ("Viravo.vaz" as TDQDaemon, "Zurodivi.zar" as TDQChesilin)
// are lent to the renderer once per folder; text in a face whose file is
// missing falls back to the renderer's default face.
std::variant<RasterSize, std::string> rasterize_page(const std::string& svg, std::uint32_t width,
                                                     const std::string& fonts_folder, const std::string& png_path);

// How many times the score faces were loaded (once per change of folder).
std::uint64_t score_font_cache_builds();

}  // namespace tovu::daw::notation
