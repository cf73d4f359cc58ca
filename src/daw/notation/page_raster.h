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
// `png_path`; the size drawn, or the error text.
std::variant<RasterSize, std::string> rasterize_page(const std::string& svg, std::uint32_t width,
                                                     const std::string& fonts_folder, const std::string& png_path);

}  // namespace tovu::daw::notation
