/*
 * Packs canvas pixels into RGB bytes and builds whole PNG or PPM files from them in memory, which
 * write_file_bytes can then store. encode_png_rgb takes bytes in the layout canvas_rgb_bytes
 * makes, while encode_ppm packs the pixels itself. put_u32 and put_chunk append to the vector they
 * are given, so the order of calls is the order in the file.
 */
#include "gfx/image_files.h"

#include <zlib.h>

#include <cstdio>
#include <limits>

#include "platform/atomic_file.h"

namespace tovu::gfx {
namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// The length counts the data alone, while the CRC covers type and data; start is therefore taken
// after the length is written.
void put_chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
  put_u32(out, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> canvas_rgb_bytes(const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> out;
  out.reserve(pixels.size() * 3);
  for (uint32_t p : pixels) {
    // The casts keep the low 8 bits, so the top byte is dropped: 0xFF102030 gives 10 20 30 in hex.
    out.push_back(static_cast<uint8_t>(p >> 16));
    out.push_back(static_cast<uint8_t>(p >> 8));
    out.push_back(static_cast<uint8_t>(p));
  }
  return out;
}

std::vector<uint8_t> encode_png_rgb(const std::vector<uint8_t>& rgb, uint64_t width, uint64_t height) {
  constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
  if (width == 0 || height == 0 || width > kMax || height > kMax) return {};
  // width * 3 fits 64 bits because width is below 2^32; the division tests the product with height
  // before it is formed.
  if (width * 3 > std::numeric_limits<uint64_t>::max() / height) return {};
  const uint64_t row = width * 3;
  if (row * height > rgb.size()) return {};
  std::vector<uint8_t> raw;
  // Each row gains one filter byte: 2 x 2 pixels make two rows of 7 bytes, 14 in all.
  raw.reserve((row + 1) * height);
  for (uint64_t y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), rgb.begin() + static_cast<ptrdiff_t>(y * row),
               rgb.begin() + static_cast<ptrdiff_t>((y + 1) * row));
  }
  // compressBound gives the worst-case size; compress2 then overwrites packed_len with the real
  // one, to which the buffer is cut.
  uLongf packed_len = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_len);
  if (compress2(packed.data(), &packed_len, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
  packed.resize(packed_len);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put_u32(ihdr, static_cast<uint32_t>(width));
  put_u32(ihdr, static_cast<uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter set, no interlace
  put_chunk(out, "IHDR", ihdr);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

std::vector<uint8_t> encode_ppm(const std::vector<uint32_t>& pixels, uint64_t width, uint64_t height) {
  const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  const std::vector<uint8_t> rgb = canvas_rgb_bytes(pixels);
  out.insert(out.end(), rgb.begin(), rgb.end());
  return out;
}

bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  return platform::write_file_atomic(path, bytes) == 0;
}

}  // namespace tovu::gfx
