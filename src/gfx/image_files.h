#pragma once
// Canvas captures: 8-bit RGB PNG and binary PPM files.
#include <cstdint>
#include <string>
#include <vector>

namespace tovu::gfx {

// The RGB bytes of 0x??RRGGBB pixels, three per pixel in order.
std::vector<uint8_t> canvas_rgb_bytes(const std::vector<uint32_t>& pixels);
// An 8-bit RGB PNG of width x height; empty when the buffer is too short or
// the size does not fit.
std::vector<uint8_t> encode_png_rgb(const std::vector<uint8_t>& rgb, uint64_t width, uint64_t height);
// "P6\n{w} {h}\n255\n" followed by the RGB bytes.
std::vector<uint8_t> encode_ppm(const std::vector<uint32_t>& pixels, uint64_t width, uint64_t height);
// Writes the bytes, replacing an existing file; false on any failure.
bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tovu::gfx
